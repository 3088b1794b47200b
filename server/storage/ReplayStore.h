// The replays of posted scores and their verification: "PostReplay" keeps a game's recorded
// inputs beside the player's posted score, lustrax-verify claims them one at a time, plays them
// again and writes the outcome. It lives in the same database as the scores (a table of its own,
// made when it is first opened) and follows Storage's contract: thread-safe, parameterised,
// durable on return, backend failures thrown as StorageError.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage/Storage.h"

namespace lustrax::server {

enum class ReplayPut {
    Kept,       // stored, waiting for the verifier
    Duplicate,  // this player's replay of this game is already kept
    NoScore,    // the player posted no score for that game
};

// The verifier's outcomes, as the database and /metrics name them.
inline constexpr std::string_view OUTCOME_VERIFIED = "verified";
inline constexpr std::string_view OUTCOME_MISMATCH = "mismatch";
inline constexpr std::string_view OUTCOME_NO_REPLAY = "no replay";

// A replay the verifier claimed, with what was posted for it.
struct ClaimedReplay {
    std::int64_t playerId = 0;
    std::int64_t game = 0;
    std::string stream;  // the wire form as it arrived
    std::string playerName;
    std::int64_t score = 0;  // as posted
    std::int64_t gems = 0;
    int league = 0;
    std::int64_t totalScore = 0;  // the player's stored scores added up (for the level bound)
    std::int64_t games = 0;       // and how many there are
    std::int64_t createdMs = 0;   // when the player's account was made
};

struct ReplayFigures {
    std::int64_t waiting = 0;  // kept and not yet verified (the queue)
    std::int64_t verified = 0;
    std::int64_t mismatch = 0;
    std::int64_t noReplay = 0;
    std::int64_t replayMicros = 0;  // CPU time of all verifications
};

class ReplayStore {
public:
    virtual ~ReplayStore() = default;
    virtual ReplayPut put(std::int64_t playerId, std::int64_t game, std::string_view stream,
                          std::int64_t nowMs) = 0;
    // The next replay to verify, claimed for `leaseMs` (a verifier that dies lets it go again):
    // the newest game first, in it the best of every league before the second of any, and so on.
    virtual std::optional<ClaimedReplay> claim(std::int64_t nowMs, std::int64_t leaseMs) = 0;
    virtual void setOutcome(std::int64_t playerId, std::int64_t game, std::string_view outcome,
                            std::string_view detail, std::int64_t cpuMicros, std::int64_t nowMs) = 0;
    // Marks the scores of games fromGame..toGame that have no replay as "no replay"; how many.
    virtual std::int64_t markMissing(std::int64_t fromGame, std::int64_t toGame, std::int64_t nowMs) = 0;
    // The names of the players whose score of the game was found out (they leave its board).
    virtual std::vector<std::string> mismatchedNames(std::int64_t game) = 0;
    // The outcome of the player's score of the game: "" while unknown.
    virtual std::string outcome(std::int64_t playerId, std::int64_t game) = 0;
    virtual ReplayFigures figures() = 0;
};

// "sqlite:PATH" or "postgresql://..." as for openStorage.
std::unique_ptr<ReplayStore> openReplayStore(const std::string& db);
std::unique_ptr<ReplayStore> openSqliteReplayStore(const std::string& path);

}  // namespace lustrax::server
