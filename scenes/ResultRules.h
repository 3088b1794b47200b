// The result scene's rules, apart from the screen: the level bonus, reading the instant
// leaderboard reply (outside input: rows only where every array has one, wrong types skipped),
// placing the player who is missing from it, and where the list starts scrolled.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "app/User.h"

constexpr int MAX_SCORE_BONUS = 20;
// The server's instant leaderboard holds at most this many rows; a reply with more is cut.
constexpr size_t INSTANT_LEADERBOARD_MAX_ROWS = 100;

// The bonus in percent: the level, at most 20.
int bonusPercent(int level);
// The score with the bonus, in single precision as the posted score always was.
int scoreWithBonus(int score, int bonus);
// The XP line's number: floor(score * bonus / 100) of the score with the bonus.
int bonusXp(int scoreWithBonusAdded, int bonus);

// The rows of a "GetResults" reply ("u", "s", "t", "tc" parallel arrays, best first): as many as
// every one of the four arrays has, skipping (and logging) rows with a member of the wrong type,
// the first INSTANT_LEADERBOARD_MAX_ROWS at most.
// nullopt when the reply is not an object or "u" is not an array (no leaderboard is built).
std::optional<std::vector<User>> readInstantLeaderboard(const rapidjson::Document& reply);

// The list shown: the rows as received when the player is among them by name, else with the
// player placed before the first row that scored strictly less.
std::vector<User> withPlayer(const std::vector<User>& rows, const User& player);

// The container's y in the list's scroll view so that the player's row (index `mine` of `rows`
// rows of 130*rx points) is in view: the first rows when it is near the top, the player's row in
// the middle, or the last rows when it is near the bottom. The view is 664*ry points high.
int initialContainerY(int rows, int mine, float rx, float ry);
