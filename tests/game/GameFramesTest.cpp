// A game drawn with retained frames (each frame only where it differs from the one before) shows
// byte for byte the frames drawn whole: through the deal, the timer's seconds, the hint's pulse,
// a crush with its points and the gems falling into the gap.
#include "tests/game/GameFixture.h"
#include "tests/support/RetainedFrames.h"

using namespace gametest;

using RetainedGameTest = GameFixture;

TEST_F(RetainedGameTest, EveryFrameOfAGameMatchesTheFrameDrawnWhole) {
    loadBoard("12345678901234567");
    testsupport::RetainedFrames frames(640, 1136);
    ASSERT_TRUE(frames.valid());
    int compared = 0;
    long worst = 0;
    double share = 0;
    int shared = 0;
    // Frames step as the fixture's do; every fourth is compared with the whole frame.
    auto run = [&](int n, const char* phase) {
        for (int i = 0; i < n; ++i) {
            step();
            app->advanceWallClock(0.01);
            if (i % 4 == 3) {
                const long differ = frames.drawAndCompare();
                EXPECT_EQ(differ, 0) << phase << ", frame " << i;
                worst = std::max(worst, differ);
                ++compared;
            } else {
                frames.drawRetained();
            }
            share += frames.lastDamageShare();
            ++shared;
        }
    };
    openGame();
    run(220, "the deal");
    ASSERT_TRUE(game->isGameRunning());
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    game->checkSolution();
    share = 0;
    shared = 0;
    run(660, "waiting for the hint");
    ASSERT_TRUE(game->isHintShown());
    // While only the hint pulses and the timer counts, a frame draws a small part of the view.
    EXPECT_LT(share / shared, 0.15);
    tapCell(3, 4);
    run(120, "the crush and the fall");
    EXPECT_FALSE(game->isHintShown());
    EXPECT_GT(compared, 240);
    EXPECT_EQ(worst, 0);
}
