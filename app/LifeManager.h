// LifeManager: the lives refill. Below 5 lives one life comes back every 300 seconds, also while
// the game is closed: the start of the running refill period is stored per player
// ("LIFE_TIME_<name>"), caught up when the manager is made, and a per-second tick keeps the
// lives bar's countdown running. It also asks the platform to announce full lives.
#pragma once
#include <string>

#include "engine/base/Ref.h"

constexpr int LIFE_MAX = 5;
constexpr int LIFE_REFILL_SECONDS = 300;

class LifeManager : public engine::Ref {
public:
    // Made on first use (createManager, then initManager); lives until the process ends.
    static LifeManager* getInstance();
    static LifeManager* createManager();
    // Catches up the refills earned since the stored period start and starts the tick. Runs
    // again by itself when the device's player changes (sign-out and another sign-in).
    LifeManager* initManager();

    // Stores and adopts a period start: now when `now`, else `time`; -1 whenever the player has
    // exactly 5 lives.
    void saveTime(bool now, long time);
    // The stored period start; a text that is not a number reads as 0 (long past).
    long getTime();
    // Asks the platform for the full-lives notification (when the player allows it).
    void updateNotification();
    void cancelNotification();
    // The per-second tick: one life when a period has passed.
    void lifeThread(float dt);
    // The time to the next life on the lives bar ("%02d:%02d"); the bar calls it on every
    // second of the game clock, so it changes with the screen's other countdowns.
    void showCountdown();

    // Starting a game: one life less; the first one taken from full lives starts the refill.
    void takeLife();

    long nLastTime = -1;  // start of the running period (epoch seconds), -1 when full

    static LifeManager* me;
    // Drops the manager and its tick (tests; the game keeps it for the whole run).
    static void purgeInstance();

protected:
    LifeManager() = default;

private:
    void showLives();
    void scheduleTick();
    std::string szPlayer;  // whose period nLastTime is
};
