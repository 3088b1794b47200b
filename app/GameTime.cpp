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

void GameTime::setOffsetMillis(int millis) {
    nOffsetMillis = millis % 1000;
    engine::log("Offset milliseconds: %d", nOffsetMillis);
}

namespace {
long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

void GameTime::update() {
    long long device = engine::WallClock::nowMillis();
    std::tm local = engine::WallClock::localTime(static_cast<std::time_t>(floorDiv(device, 1000)));
    nMinute = local.tm_min;
    nSecond = local.tm_sec;
    // Local minute and second modulo 120 are the epoch second plus the zone's share of a cycle
    // (whole hours are whole cycles; +5:45 is not), so the count below runs on across cycles and
    // summer time while its cycle position is the one the local clock gives.
    long long zoneShare = ((local.tm_gmtoff % 120) + 120) % 120;
    long long corrected = device + (zoneShare + nOffset) * 1000 + nOffsetMillis;
    nCorrectedSecond = floorDiv(corrected, 1000);
    nCycleTime = cyclePosition(nCorrectedSecond);
}

int GameTime::cyclePosition(long long correctedSecond) {
    int t = static_cast<int>(((correctedSecond % 120) + 120) % 120);
    return t <= 25 ? t + 120 : t;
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
