// A game scene on a device whose clock is off by fractions of a second, minutes or an hour, in
// time zones a whole number of quarter hours from UTC: with the correction measured against the
// server's clock, its countdown changes and its game ends within one frame of the server's second
// boundaries.
#include <string>
#include <tuple>

#include "engine/ui/Label.h"
#include "scenes/ResultScene.h"
#include "tests/game/GameFixture.h"

using namespace gametest;

namespace {

constexpr long long kFrameMillis = 16;

struct Device {
    long long errorMillis;  // device clock minus server clock
    int zoneMinutes;
};

class ClockAgreementTest : public GameFixture,
                           public ::testing::WithParamInterface<std::tuple<long long, int>> {
protected:
    void TearDown() override {
        GAMETIME->setOffset(0);
        GAMETIME->setOffsetMillis(0);
        GameFixture::TearDown();
    }
};

int serverCycle(long long serverMillis) { return GameTime::cyclePosition(serverMillis / 1000); }

TEST_P(ClockAgreementTest, CountdownAndEndFollowTheServersSeconds) {
    const Device d{std::get<0>(GetParam()), std::get<1>(GetParam())};
    // The server reads cycle second 105 and 300 ms when the game opens.
    const long long serverStart = epochForCycle(105) * 1000 + 300;
    const long long serverEnd = epochForCycle(GAME_END_SECOND) * 1000;
    engine::WallClock::setUtcOffsetMinutes(d.zoneMinutes);
    engine::WallClock::setFixedMillis(serverStart + d.errorMillis);
    int seconds = 0, millis = 0;
    splitCycleCorrection(computeCycleCorrectionMillis(serverStart, serverStart + d.errorMillis), seconds,
                         millis);
    GAMETIME->setOffset(seconds);
    GAMETIME->setOffsetMillis(millis);

    openGame();
    ASSERT_NE(game->getTimeLabel(), nullptr);
    EXPECT_EQ(game->getTimeLabel()->getString(), "00:04");
    std::string shown = game->getTimeLabel()->getString();
    int changes = 0;
    long long endedAt = -1;
    ResultScene::nScore = -1;
    for (long long server = serverStart; server < serverEnd + 1000 && endedAt < 0; server += kFrameMillis) {
        app->advanceWallClock(kFrameMillis / 1000.0);
        step();
        const long long now = server + kFrameMillis;
        if (ResultScene::nScore >= 0) {
            endedAt = now;
            break;
        }
        const std::string label = game->getTimeLabel()->getString();
        if (label == shown) continue;
        shown = label;
        ++changes;
        EXPECT_LT(now % 1000, kFrameMillis)
            << "the countdown changed " << now % 1000 << " ms into the second";
        const int left = GAME_END_SECOND - serverCycle(now);
        EXPECT_EQ(label, "00:0" + std::to_string(left));
    }
    EXPECT_EQ(changes, 3) << "00:03, 00:02, 00:01";
    ASSERT_GE(endedAt, 0) << "the game did not end";
    EXPECT_GE(endedAt, serverEnd);
    EXPECT_LT(endedAt - serverEnd, kFrameMillis)
        << "ended " << endedAt - serverEnd << " ms after the server's end";
}

// Device errors (0, +0.45 s, -0.7 s, +59.5 s, -1 h 0.25 s) in UTC, +5:45, -3:30, +12:45, -9:30.
INSTANTIATE_TEST_SUITE_P(ErrorsAndZones, ClockAgreementTest,
                         ::testing::Combine(::testing::Values(0LL, 450LL, -700LL, 59'500LL, -3'600'250LL),
                                            ::testing::Values(0, 345, -210, 765, -570)),
                         [](const ::testing::TestParamInfo<std::tuple<long long, int>>& info) {
                             auto name = [](long long v) {
                                 return (v < 0 ? "m" : "p") + std::to_string(v < 0 ? -v : v);
                             };
                             return "error_" + name(std::get<0>(info.param)) + "ms_zone_" +
                                    name(std::get<1>(info.param)) + "min";
                         });

}  // namespace
