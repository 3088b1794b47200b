// The game schedule on the server's clock: a game is one 120-second cycle; the cycle second runs
// 26..145 as on every client (epoch seconds modulo 120, plus 120 at 25 and below), so game g
// covers the epoch seconds 120g+26 up to 120g+145.
#pragma once
#include <cstdint>

namespace lustrax::server {

constexpr std::int64_t CYCLE_SECONDS = 120;
constexpr int CYCLE_FIRST = 26;  // first cycle second; the game opens
constexpr int JOIN_LAST = 110;   // last second a game can be joined
constexpr int GAME_END = 109;    // every game ends here
constexpr int RESULTS_AT = 130;  // clients fetch the results here

// Scores for a game are accepted from the second before its end (one second of clock slack for
// the clients) until the results are fetched.
constexpr int POST_FIRST = 108;
constexpr int POST_LAST = 129;

struct CyclePoint {
    std::int64_t game = 0;  // the cycle's game number
    int second = 26;        // 26..145
    std::int64_t msInSecond = 0;
};

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The epoch millisecond at which cycle second `second` of game g begins.
inline std::int64_t cycleSecondMs(std::int64_t game, int second) {
    return (game * CYCLE_SECONDS + second) * 1000;
}

inline CyclePoint cyclePoint(std::int64_t nowMs) {
    std::int64_t seconds = floorDiv(nowMs, 1000);
    CyclePoint p;
    p.game = floorDiv(seconds - CYCLE_FIRST, CYCLE_SECONDS);
    p.second = static_cast<int>(seconds - p.game * CYCLE_SECONDS);
    p.msInSecond = nowMs - seconds * 1000;
    return p;
}

// The game whose seed GetGame hands out: the running one while it can be joined, the next one
// from 111 on.
inline std::int64_t seedGame(const CyclePoint& p) { return p.second <= JOIN_LAST ? p.game : p.game + 1; }

// The game a score posted now belongs to; -1 outside the posting window.
inline std::int64_t postingGame(const CyclePoint& p) {
    return (p.second >= POST_FIRST && p.second <= POST_LAST) ? p.game : -1;
}

// The most recent game that has ended: its results are the ones GetResults shows.
inline std::int64_t resultsGame(const CyclePoint& p) { return p.second >= GAME_END ? p.game : p.game - 1; }

}  // namespace lustrax::server
