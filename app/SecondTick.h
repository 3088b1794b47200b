// SecondTick: the game clock's tick, once per second of the corrected clock, on the boundary.
// Hang every cycle-second decision on it (a countdown label, "open the game at 26", "fetch the
// next board at 140", the end of a game at 109) instead of a schedule of 1.0 s that reads
// GAMETIME, so that every client acts at the same instant, within a frame of the server:
//
//     // in init() or onEnter(); `this` is any node
//     SecondTick::start(this, [this](int cycleSecond) {
//         showCountdown(146 - cycleSecond);
//         if (cycleSecond >= 140) fetchNextBoard();   // >=, not ==: see below
//     });
//     ...
//     SecondTick::stop(this);  // when done; leaving the stage pauses it, the node's end ends it
//
// - `cycleSecond` is 26 .. 145, GAMETIME->nCycleTime after GAMETIME->update(); the tick has
//   just run that update, so GAMETIME->nCorrectedSecond is the same second's running count.
// - The call comes in the first frame after the corrected clock enters a new second; the first
//   one at the next boundary after start(). To show a value at once, GAMETIME->update() and
//   read nCycleTime yourself.
// - A late frame (a slow machine, a dragged window, a node back on the stage) calls once with
//   the second now current: seconds in between are not replayed and no second comes twice. So
//   test ranges (s >= 140), not single seconds, or compare nCorrectedSecond with a moment you
//   computed in advance.
// - It is a schedule of the node ("secondTick"): it runs only while the node is on the stage,
//   stops with unscheduleAllCallbacks() and with the node. start() again replaces the callback.
#pragma once
#include <functional>

namespace engine {
class Node;
}

class SecondTick {
public:
    using Callback = std::function<void(int cycleSecond)>;

    static void start(engine::Node* node, Callback onSecond);
    static void stop(engine::Node* node);
    static bool isRunning(const engine::Node* node);

    static const char* const kKey;
};
