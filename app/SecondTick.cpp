// SecondTick: a per-frame check of the corrected clock that calls back when its second changes.
#include "app/SecondTick.h"

#include "app/GameState.h"
#include "app/GameTime.h"
#include "engine/scene/Node.h"

const char* const SecondTick::kKey = "secondTick";

void SecondTick::start(engine::Node* node, Callback onSecond) {
    if (!node || !onSecond) return;
    GAMETIME->update();
    long long last = GAMETIME->nCorrectedSecond;
    node->schedule(
        [last, onSecond = std::move(onSecond)](float) mutable {
            GAMETIME->update();
            long long now = GAMETIME->nCorrectedSecond;
            // A clock that stepped back a little (a correction arriving) waits for the second it
            // has already delivered; one set back further starts counting from where it is now.
            if (now == last || (now < last && now > last - 3)) return;
            last = now;
            onSecond(GAMETIME->nCycleTime);
        },
        kKey, 0);
}

void SecondTick::stop(engine::Node* node) {
    if (node) node->unschedule(kKey);
}

bool SecondTick::isRunning(const engine::Node* node) { return node && node->isScheduled(kKey); }
