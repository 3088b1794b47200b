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

long long computeCycleCorrectionMillis(long long serverMillis, long long deviceMillis) {
    std::tm local = engine::WallClock::localTime(static_cast<std::time_t>(floorDiv(deviceMillis, 1000)));
    long long zoneShare = ((local.tm_gmtoff % 120) + 120) % 120;
    // What update() must add to the device's clock (beside the zone's share) to read the server's.
    long long correction = serverMillis - deviceMillis - zoneShare * 1000;
    return ((correction % 120'000) + 120'000) % 120'000;
}

void splitCycleCorrection(long long correctionMillis, int& seconds, int& millis) {
    long long rounded = floorDiv(correctionMillis + 500, 1000);
    millis = static_cast<int>(correctionMillis - rounded * 1000);
    seconds = static_cast<int>(((rounded % 120) + 120) % 120);
}

int computeCycleOffset(long long serverMillis, long long deviceMillis) {
    int seconds = 0, millis = 0;
    splitCycleCorrection(computeCycleCorrectionMillis(serverMillis, deviceMillis), seconds, millis);
    return seconds;
}
