// The wall clock: system time unless a test fixed it; local time from the system's zone unless
// a test set an offset.
#include "engine/base/WallClock.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace engine {
namespace {
// Answers with either a frozen time or the system time plus two shifts, one read from the
// environment and one moved by advanceMillis. Local time comes from the system's zone or from a
// set offset. The settings are separate atomics, so a change to one is not tied to a change to
// another.
std::atomic<bool> g_fixed{false};
std::atomic<long long> g_fixedMillis{0};
std::atomic<long long> g_systemShiftMillis{0};
std::atomic<bool> g_hasOffset{false};
std::atomic<int> g_offsetMinutes{0};

long long processShiftMillis() {
    // Read once on first use; later changes to the variable have no effect. Unset or empty gives
    // 0.
    static const long long shift = [] {
        const char* text = std::getenv("LUSTRAX_TEST_CLOCK_SHIFT_MS");
        return text && *text ? std::strtoll(text, nullptr, 10) : 0LL;
    }();
    return shift;
}

long long systemMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + processShiftMillis();
}
}  // namespace

long long WallClock::nowMillis() {
    return g_fixed ? g_fixedMillis.load() : systemMillis() + g_systemShiftMillis.load();
}

std::time_t WallClock::now() {
    long long millis = nowMillis();
    // Rounds down before the epoch too: -1 ms becomes -1000 / 1000 = -1, where plain division
    // would give 0.
    return static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
}

std::tm WallClock::localTime(std::time_t when) {
    std::tm result{};
    if (g_hasOffset) {
        // The instant itself is moved and then split as UTC: an offset of 345 adds 20700 seconds.
        // The zone fields are set afterwards because gmtime_r fills them for UTC.
        std::time_t shifted = when + static_cast<std::time_t>(g_offsetMinutes.load()) * 60;
        gmtime_r(&shifted, &result);
        result.tm_gmtoff = g_offsetMinutes.load() * 60L;
        result.tm_zone = "TEST";
    } else {
        localtime_r(&when, &result);
    }
    return result;
}

void WallClock::setFixed(std::time_t when) { setFixedMillis(static_cast<long long>(when) * 1000); }

void WallClock::setFixedMillis(long long whenMillis) {
    // The value goes in before the flag, so a reader that sees the clock become fixed does not get
    // the older time.
    g_fixedMillis = whenMillis;
    g_fixed = true;
}

void WallClock::advanceMillis(long long millis) {
    if (g_fixed) {
        g_fixedMillis += millis;
    } else {
        g_systemShiftMillis += millis;
    }
}

void WallClock::setUtcOffsetMinutes(int minutes) {
    g_offsetMinutes = minutes;
    g_hasOffset = true;
}

void WallClock::useSystem() {
    g_fixed = false;
    // Undoes advanceMillis only; the shift from the environment stays.
    g_systemShiftMillis = 0;
    g_hasOffset = false;
}

bool WallClock::isFixed() { return g_fixed; }

}  // namespace engine
