// GameTime: the 120-second game cycle from the corrected local clock.
#include "app/GameTime.h"

#include <ctime>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"

GameTime::GameTime(int minute, int second) : nMinute(minute), nSecond(second) {}

void GameTime::setOffset(int offset) {
    nOffset = offset;
    if (offset < 0) {
        int q = offset / 120;  // truncates towards zero
        nOffset = offset - 120 * q + 120;
    }
    engine::log("Offset: %d %d", nOffset, offset);
}

void GameTime::update() {
    std::tm local = engine::WallClock::localTime(engine::WallClock::now());
    nMinute = local.tm_min;
    nSecond = local.tm_sec;
    // nOffset is never negative once set, but a raw store could be: keep the result in 0..119.
    int t = ((nMinute * 60 + nSecond + nOffset) % 120 + 120) % 120;
    if (t <= 25) t += 120;
    nCycleTime = t;
}

int computeCycleOffset(long long serverMillis, long long deviceMillis) {
    // The device second whose local minute and second update() will read, and the server's
    // second at that same moment, rounded to the nearest whole second.
    long long deviceSecond = deviceMillis >= 0 ? deviceMillis / 1000 : -((-deviceMillis + 999) / 1000);
    long long serverAtDeviceSecond = serverMillis - (deviceMillis - deviceSecond * 1000);
    long long serverSecond = serverAtDeviceSecond >= 0 ? (serverAtDeviceSecond + 500) / 1000
                                                       : -((-serverAtDeviceSecond + 499) / 1000);
    std::tm local = engine::WallClock::localTime(static_cast<std::time_t>(deviceSecond));
    long long localPart = local.tm_min * 60 + local.tm_sec;
    long long offset = ((serverSecond - localPart) % 120 + 120) % 120;
    return static_cast<int>(offset);
}
