// SecondTick on the headless engine with a stepped wall clock: one call per corrected second in
// the first frame after its boundary, whatever the sub-second correction; a late frame calls
// once; off the stage it waits; stop ends it; a clock stepped back does not repeat a second.
#include <gtest/gtest.h>

#include <vector>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/SecondTick.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Scene.h"

namespace {

// 2026-01-01 10:00:00 UTC: a multiple of 120, so its cycle position is 120.
constexpr long long kHourMillis = 1767261600LL * 1000;

class SecondTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = *GAMETIME;
        engine::WallClock::setUtcOffsetMinutes(0);
        scene = engine::Scene::create();
        node = engine::Node::create();
        scene->addChild(node);
        app.director()->runWithScene(scene);
        app.step();
    }
    void TearDown() override { *GAMETIME = saved; }

    // One frame of `millis` on both the frame clock and the wall clock.
    void frame(long long millis) {
        app.advanceWallClock(millis / 1000.0);
        app.step(1, static_cast<float>(millis) / 1000.0f);
    }
    long long correctedMillis() const {
        return engine::WallClock::nowMillis() + GAMETIME->nOffset * 1000LL + GAMETIME->nOffsetMillis;
    }
    void record() {
        SecondTick::start(node, [this](int s) {
            seconds.push_back(s);
            at.push_back(correctedMillis());
        });
    }

    GameTime saved{0, 0};
    engine::HeadlessApp app;
    engine::Scene* scene = nullptr;
    engine::Node* node = nullptr;
    std::vector<int> seconds;
    std::vector<long long> at;  // corrected milliseconds of the frame that got the call
};

TEST_F(SecondTickTest, OneCallPerSecondInTheFirstFrameAfterTheBoundary) {
    struct Case {
        int offset, offsetMillis;
        long long startMillis;  // device clock, from kHourMillis
    };
    const Case cases[] = {{0, 0, 0}, {0, 450, 200}, {37, -700, 999}, {119, 999, 1}, {5, -1, 500}};
    for (const Case& c : cases) {
        seconds.clear();
        at.clear();
        GAMETIME->setOffset(c.offset);
        GAMETIME->setOffsetMillis(c.offsetMillis);
        engine::WallClock::setFixedMillis(kHourMillis + c.startMillis);
        record();
        const long long frameMillis = 16;
        for (int i = 0; i < 400; ++i) frame(frameMillis);  // 6.4 s
        ASSERT_GE(seconds.size(), 6u) << c.offset << "/" << c.offsetMillis;
        ASSERT_LE(seconds.size(), 7u);
        for (size_t i = 0; i < seconds.size(); ++i) {
            long long sinceBoundary = at[i] % 1000;
            EXPECT_LT(sinceBoundary, frameMillis) << "called " << sinceBoundary << " ms after the boundary";
            EXPECT_EQ(seconds[i], GameTime::cyclePosition(at[i] / 1000));
            if (i > 0) EXPECT_EQ(GameTime::cyclePosition(at[i] / 1000 - 1), seconds[i - 1]);
        }
    }
}

TEST_F(SecondTickTest, ALateFrameCallsOnceWithTheSecondNowCurrent) {
    engine::WallClock::setFixedMillis(kHourMillis + 100);
    record();
    frame(1000);
    frame(3500);  // a frame three and a half seconds late
    frame(100);
    frame(900);
    EXPECT_EQ(seconds, (std::vector<int>{121, 124, 125}));
}

TEST_F(SecondTickTest, OffTheStageItWaitsAndBackOnItCallsOnce) {
    engine::WallClock::setFixedMillis(kHourMillis + 500);
    record();
    node->retain();
    node->removeFromParentAndCleanup(false);
    for (int i = 0; i < 5; ++i) frame(1000);
    EXPECT_TRUE(seconds.empty());
    scene->addChild(node);
    node->release();
    frame(10);
    frame(10);
    EXPECT_EQ(seconds, (std::vector<int>{125}));
}

TEST_F(SecondTickTest, StopEndsItAndStartReplacesTheCallback) {
    engine::WallClock::setFixedMillis(kHourMillis + 500);
    int first = 0, second = 0;
    SecondTick::start(node, [&](int) { ++first; });
    frame(1000);
    SecondTick::start(node, [&](int) { ++second; });
    frame(1000);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(SecondTick::isRunning(node));
    SecondTick::stop(node);
    EXPECT_FALSE(SecondTick::isRunning(node));
    frame(1000);
    EXPECT_EQ(second, 1);
}

TEST_F(SecondTickTest, AClockSteppedBackRepeatsNoSecondButOneSetBackFarGoesOn) {
    engine::WallClock::setFixedMillis(kHourMillis + 900);
    record();
    frame(200);                               // 10:00:01.1
    engine::WallClock::advanceMillis(-1500);  // back into 10:00:00
    frame(100);
    frame(1000);  // 10:00:00.7, then 10:00:01.1: second 1 again, not delivered
    frame(400);   // 10:00:01.1
    frame(1000);  // 10:00:02.1
    engine::WallClock::advanceMillis(-3'600'000);
    frame(10);
    EXPECT_EQ(seconds, (std::vector<int>{121, 122, 122}));
}

}  // namespace
