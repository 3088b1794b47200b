// Verification: the checks in the order of their cost, the replay last.
#include "replay/Verification.h"

#include <algorithm>
#include <vector>

#include "app/GameData.h"
#include "app/GameState.h"
#include "game/replay/ReplayStream.h"
#include "scenes/ResultRules.h"

namespace {
// The most one game can score before its bonus: the server's plausibility rule.
constexpr long long MAX_GAME_SCORE = 6000LL * 12 + 100;
}  // namespace

// Returns a percentage, not a level. A negative game count is taken as 0. Each unscored game adds
// 72100 * 6 / 5 = 86520 experience; dividing last matters, since 6 / 5 alone is 1 in integers.
int levelBonusBound(long long storedExperience, long long gamesWithoutAScore) {
    long long experience = storedExperience + std::max(0LL, gamesWithoutAScore) * MAX_GAME_SCORE * 6 / 5;
    int level = 0;
    const int levels = static_cast<int>(LEVELINFO.size());
    // A level's xp is spent on leaving it and its bonus counts toward the next, so what remains is
    // compared with the next level's own xp, not with a running total. The last level is never
    // left.
    while (level + 1 < levels && experience >= LEVELINFO[level].xp) {
        experience += LEVELINFO[level].bonus - LEVELINFO[level].xp;
        ++level;
    }
    return bonusPercent(level);
}

// The first check that fails returns with its reason, while verified is still false. Because of
// replayGame, no other HeadlessApp may be alive here.
Verification verifyReplay(std::string_view wire, const PostedScore& posted) {
    Verification v;
    std::string error;
    std::optional<ReplayStream> stream = decodeReplay(wire, &error);
    if (!stream) {
        v.reason = "the stream does not parse: " + error;
        return v;
    }
    if (stream->game != posted.game) {
        v.reason = "the stream is of game " + std::to_string(stream->game);
        return v;
    }
    if (stream->boardSeed != posted.boardSeed) {
        v.reason = "the stream deals another board";
        return v;
    }
    if (stream->playerName != posted.playerName) {
        v.reason = "the stream is another player's";
        return v;
    }
    // The bonus comes from the stream and is applied to the score below, so it is bounded first. A
    // smaller one passes.
    if (stream->levelBonus > posted.maxLevelBonus) {
        v.reason = "a level bonus of " + std::to_string(stream->levelBonus) +
                   "% where the level gives at most " + std::to_string(posted.maxLevelBonus) + "%";
        return v;
    }
    v.replay = replayGame(*stream);
    if (!v.replay.ended) {
        v.reason = "the replay did not end: " + v.replay.error;
        return v;
    }
    // The replayed score lacks the level bonus and the posted one includes it.
    const int score = scoreWithBonus(v.replay.score, stream->levelBonus);
    if (v.replay.gems != posted.gems || score != posted.score) {
        v.reason = "the replay gives " + std::to_string(score) + " points and " +
                   std::to_string(v.replay.gems) + " gems, not the " + std::to_string(posted.score) +
                   " and " + std::to_string(posted.gems) + " posted";
        return v;
    }
    v.verified = true;
    return v;
}
