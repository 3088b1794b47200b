// The wall clock the game reads instead of time() and localtime(): the system's by default,
// fixed and steppable in tests, with a settable local time zone offset. Tests that run whole
// processes give one a wrong device clock with LUSTRAX_TEST_CLOCK_SHIFT_MS (milliseconds, may be
// negative or fractional seconds' worth), as a phone whose clock is off would have.
#pragma once
#include <ctime>

namespace engine {

class WallClock {
public:
    // Seconds since the epoch (UTC).
    static std::time_t now();
    // Milliseconds since the epoch (UTC).
    static long long nowMillis();
    // Local calendar time of an epoch second, in the clock's time zone.
    static std::tm localTime(std::time_t when);

    // Tests and scripted runs: freeze the clock at an epoch time (milliseconds precision).
    static void setFixed(std::time_t when);
    static void setFixedMillis(long long whenMillis);
    // Moves a fixed clock forward (or a system clock's offset, when not fixed).
    static void advanceMillis(long long millis);
    // Local time is UTC plus this many minutes (for example 345 for +5:45, -210 for -3:30).
    static void setUtcOffsetMinutes(int minutes);
    // Back to the system clock and the system's time zone.
    static void useSystem();
    static bool isFixed();
};

}  // namespace engine
