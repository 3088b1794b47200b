// GameTime: the worked examples, the negative-offset rule, and the offset measured from a server
// clock making a device that is minutes off, in time zones such as +5:45, +12:45 and -3:30, agree
// with the server's cycle.
#include <gtest/gtest.h>

#include "app/GameTime.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"

namespace {

// 2023-11-14 22:13:20 UTC; its minute of the hour is 13, second 20.
constexpr long long kEpoch = 1700000000;

// Epoch second whose UTC time of day is h:m:s on the day of kEpoch.
long long at(int h, int m, int s) { return kEpoch - kEpoch % 86400 + h * 3600 + m * 60 + s; }

int serverCycle(long long serverSecond) {
    int t = static_cast<int>(((serverSecond % 120) + 120) % 120);
    return t <= 25 ? t + 120 : t;
}

class GameTimeTest : public ::testing::Test {
protected:
    void TearDown() override { engine::WallClock::useSystem(); }
};

struct Example {
    int offset, storedAs;
    int h, m, s;
    int cycle;
};

TEST_F(GameTimeTest, WorkedExamples) {
    const Example examples[] = {
        {0, 0, 10, 3, 20, 80},      {0, 0, 10, 4, 10, 130},    {-50, 70, 10, 0, 0, 70},
        {-130, 110, 10, 0, 0, 110}, {250, 250, 10, 0, 0, 130}, {-240, 120, 10, 0, 0, 120},
        {0, 0, 10, 0, 25, 145},     {0, 0, 10, 0, 26, 26},
    };
    engine::WallClock::setUtcOffsetMinutes(0);
    for (const Example& e : examples) {
        engine::LogCapture log;
        GameTime clock(0, 0);
        clock.setOffset(e.offset);
        EXPECT_EQ(clock.nOffset, e.storedAs) << e.offset;
        EXPECT_TRUE(log.contains("Offset: " + std::to_string(e.storedAs) + " " + std::to_string(e.offset)));
        engine::WallClock::setFixed(at(e.h, e.m, e.s));
        clock.update();
        EXPECT_EQ(clock.nMinute, e.m);
        EXPECT_EQ(clock.nSecond, e.s);
        EXPECT_EQ(clock.nCycleTime, e.cycle) << e.offset << " at " << e.m << ":" << e.s;
    }
}

TEST_F(GameTimeTest, StartsAtZeroAndRunsTwentySixToOneFortyFive) {
    GameTime clock(0, 0);
    EXPECT_EQ(clock.nOffset, 0);
    EXPECT_EQ(clock.nCycleTime, 0);
    engine::WallClock::setUtcOffsetMinutes(0);
    int lowest = 1000, highest = -1;
    for (int i = 0; i < 240; ++i) {
        engine::WallClock::setFixed(kEpoch + i);
        clock.update();
        lowest = std::min(lowest, clock.nCycleTime);
        highest = std::max(highest, clock.nCycleTime);
    }
    EXPECT_EQ(lowest, 26);
    EXPECT_EQ(highest, 145);
}

struct Device {
    int zoneMinutes;
    long long errorMillis;  // device clock minus server clock
};

class ClockCorrection : public GameTimeTest, public ::testing::WithParamInterface<Device> {};

TEST_P(ClockCorrection, DeviceAgreesWithTheServerCycle) {
    const Device& d = GetParam();
    engine::WallClock::setUtcOffsetMinutes(d.zoneMinutes);
    const long long serverMillis = at(9, 41, 7) * 1000 + 250;
    const long long deviceMillis = serverMillis + d.errorMillis;

    GameTime clock(0, 0);
    clock.setOffset(computeCycleOffset(serverMillis, deviceMillis));
    EXPECT_GE(clock.nOffset, 0);
    EXPECT_LT(clock.nOffset, 120);

    // Over the next ten minutes, at several phases within the second.
    int disagreements = 0, checks = 0;
    for (long long step = 0; step < 600'000; step += 1'370) {
        engine::WallClock::setFixedMillis(deviceMillis + step);
        clock.update();
        long long serverSecond = (serverMillis + step) / 1000;
        int want = serverCycle(serverSecond);
        ++checks;
        if (clock.nCycleTime != want) {
            ++disagreements;
            // A device second straddles two server seconds when the error is not whole seconds.
            int diff = (clock.nCycleTime - want + 120) % 120;
            EXPECT_TRUE(diff == 1 || diff == 119) << clock.nCycleTime << " vs " << want;
        }
    }
    if (d.errorMillis % 1000 == 0)
        EXPECT_EQ(disagreements, 0);
    else
        EXPECT_LE(disagreements * 2, checks);
}

INSTANTIATE_TEST_SUITE_P(Zones, ClockCorrection,
                         ::testing::Values(Device{0, 0}, Device{345, 0}, Device{765, 0}, Device{-210, 0},
                                           Device{345, 137'000}, Device{765, -403'000},
                                           Device{-210, 3'599'000}, Device{60, -59'000},
                                           Device{-210, 125'400}, Device{345, -7'600}));

}  // namespace
