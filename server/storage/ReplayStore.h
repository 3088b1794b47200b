// The replays of posted scores and their verification: "PostReplay" keeps a game's recorded
// inputs beside the player's posted score, lustrax-verify claims them one at a time, plays them
// again and writes the outcome; the verified ones make each player's verified figures (the best
// for the all-time board, the newest scores for the rating). It lives in the same database as
// the scores (tables of its own, made by the storage's migrations, which opening it runs) and
// follows Storage's contract: thread-safe, parameterised, durable on return, backend failures
// thrown as StorageError.
//
// The queue's order: first the top entries of every league (newest game first, the best of
// every league before the second of any), then a random sample of what the bound let go, then
// the rest (newest game first, best first). shed() keeps it bounded.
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

// The outcomes, as the database and /metrics name them.
inline constexpr std::string_view OUTCOME_VERIFIED = "verified";
inline constexpr std::string_view OUTCOME_MISMATCH = "mismatch";
inline constexpr std::string_view OUTCOME_NO_REPLAY = "no replay";
// Let go unplayed: the queue was over its bound and the replay not in the sample, or it waited
// longer than a replay is worth. Like "no replay", it does not count as verified.
inline constexpr std::string_view OUTCOME_SKIPPED = "skipped";

// How many of a league's best are verified before everything else: the length of a results board.
inline constexpr int TOP_ENTRIES = 100;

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
    std::int64_t waiting = 0;     // kept and not yet decided (the queue)
    std::int64_t waitingTop = 0;  // of those, among the top entries of their league
    std::int64_t verified = 0;
    std::int64_t mismatch = 0;
    std::int64_t noReplay = 0;
    std::int64_t skipped = 0;
    std::int64_t replayMicros = 0;     // CPU time of all the replays played (verified or mismatch)
    std::int64_t oldestWaitingMs = 0;  // when the longest-waiting replay came; 0: none waits
    std::int64_t lastClaimMs = 0;      // when a verifier last claimed or decided one; 0: never
};

// Adds one outcome's recorded totals to the figures (a replay played counts as a verifier's claim).
inline void addTotals(ReplayFigures& f, std::string_view outcome, std::int64_t replays,
                      std::int64_t cpuMicros, std::int64_t lastMs) {
    if (outcome == OUTCOME_VERIFIED) f.verified += replays;
    if (outcome == OUTCOME_MISMATCH) f.mismatch += replays;
    if (outcome == OUTCOME_NO_REPLAY) f.noReplay += replays;
    if (outcome == OUTCOME_SKIPPED) f.skipped += replays;
    f.replayMicros += cpuMicros;
    if ((outcome == OUTCOME_VERIFIED || outcome == OUTCOME_MISMATCH) && lastMs > f.lastClaimMs)
        f.lastClaimMs = lastMs;
}

// What shed() does: at most `bound` replays below the top entries wait; of those it lets go, a
// random sample of `sample` of that room (0..1) stays, ahead of the rest. Replays of games
// before `oldestGame` are let go whatever their place.
struct ShedPolicy {
    std::int64_t bound = 0;
    double sample = 0;
    std::int64_t oldestGame = 0;
};

struct ShedResult {
    std::int64_t sampled = 0;  // moved into the sample
    std::int64_t skipped = 0;  // let go
};

// A player's figures from verified scores only.
struct VerifiedFigures {
    std::int64_t bestScore = 0;
    std::int64_t bestGems = 0;
    std::vector<std::int64_t> recentScores;  // the newest verified games' scores, oldest first
};

class ReplayStore {
public:
    virtual ~ReplayStore() = default;
    virtual ReplayPut put(std::int64_t playerId, std::int64_t game, std::string_view stream,
                          std::int64_t nowMs) = 0;
    // The next replay to verify in the queue's order, claimed for `leaseMs` (a verifier that dies
    // lets it go again); nullopt when none waits.
    virtual std::optional<ClaimedReplay> claim(std::int64_t nowMs, std::int64_t leaseMs) = 0;
    // Records the outcome of a waiting replay (a verified one enters the player's verified
    // figures; its stream, no longer needed, is dropped). false when it was decided already.
    virtual bool setOutcome(std::int64_t playerId, std::int64_t game, std::string_view outcome,
                            std::string_view detail, std::int64_t cpuMicros, std::int64_t nowMs) = 0;
    // Marks the scores of games fromGame..toGame that have no replay as "no replay"; how many.
    virtual std::int64_t markMissing(std::int64_t fromGame, std::int64_t toGame, std::int64_t nowMs) = 0;
    // Keeps the queue within the policy; also moves top entries a better score has since pushed
    // below the top back among the rest. Replays under a lease stay.
    virtual ShedResult shed(const ShedPolicy& policy, std::int64_t nowMs) = 0;
    // The names of the players whose score of the game was found out (they leave its board).
    virtual std::vector<std::string> mismatchedNames(std::int64_t game) = 0;
    // The outcome of the player's score of the game: "" while unknown.
    virtual std::string outcome(std::int64_t playerId, std::int64_t game) = 0;
    virtual ReplayFigures figures() = 0;

    // --- verified scores -------------------------------------------------------------------
    // The all-time board from each player's best verified score: best first; ties: whoever
    // posted the score first, then the older player. At most `limit`.
    virtual std::vector<AllTimeRow> verifiedBoard(int limit) = 0;
    // The player's place in the same order; nullopt without a verified score.
    virtual std::optional<AllTimeRank> verifiedRank(std::int64_t playerId) = 0;
    virtual VerifiedFigures verifiedFigures(std::int64_t playerId, int recent) = 0;
};

// "sqlite:PATH" or "postgresql://..." as for openStorage; the database is migrated first.
// `topEntries`: how many of a league's best go first (tests use small boards).
std::unique_ptr<ReplayStore> openReplayStore(const std::string& db, int topEntries = TOP_ENTRIES);
std::unique_ptr<ReplayStore> openSqliteReplayStore(const std::string& path, int topEntries);
std::unique_ptr<ReplayStore> openPostgresReplayStore(const std::string& uri, int topEntries);

}  // namespace lustrax::server
