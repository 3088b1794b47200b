// The boards on the web: plain HTML pages (no script) that read well on a phone, for players
// away from the game. The all-time board and the last game's board of every league on one page,
// a player's profile on another. Every text from players is HTML-escaped here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage/Storage.h"

namespace lustrax::server::web {

// &, <, >, " and ' as entities: safe in element text and in quoted attribute values.
std::string escapeHtml(std::string_view text);

struct LeagueBoard {
    int league = 0;  // 0..5
    std::vector<ResultRow> rows;
};

std::string boardsPage(const std::vector<AllTimeRow>& allTime, std::int64_t game,
                       const std::vector<LeagueBoard>& leagues);

struct Profile {
    Player player;
    PlayerStats stats;
    std::int64_t rating = 0;
    int league = 0;
    std::int64_t allTimeRank = 0;  // 0: no all-time score
};

std::string profilePage(const Profile& profile);
// The page for a name nobody has (or no name at all).
std::string noSuchPlayerPage(std::string_view name);

}  // namespace lustrax::server::web
