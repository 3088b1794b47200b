// A game is a function of its inputs: games played by a bot on the real game scene (boards from
// a seed and random ones, powerups, specials and bonus mode, a window's uneven frames, a long
// frame in the middle) replay from their recorded streams to exactly their score and gems, with
// and without drawing, again and again.
#include <cmath>
#include <string>

#include "replay/ReplayGame.h"
#include "scenes/ResultScene.h"
#include "tests/game/GameFixture.h"

using namespace gametest;

namespace {

struct Recorded {
    const char* name;
    long seed;
    const char* board;  // "" for a random board
    int powerups[4];
    int startCycle;      // the cycle second the game opens at
    bool unevenFrames;   // a window's frame steps instead of a fixed one
    int longFrameEvery;  // a 0.25 s frame every so many frames; 0 for none
};

void PrintTo(const Recorded& r, std::ostream* os) { *os << r.name; }

class ReplayDeterminismTest : public GameFixture, public ::testing::WithParamInterface<Recorded> {
protected:
    // What the live game did that a replay must do too.
    struct Live {
        int score = 0, gems = 0;
        bool sawBonusMode = false, sawSpecial = false, sawPowerup = false;
        ReplayStream inputs;
    };

    // Plays the game to its end as a bot does: every 0.3 s a special or powerup when there is
    // one, else the solution move.
    Live play(const Recorded& r) {
        seedRandom(r.seed);
        if (*r.board) loadBoard(r.board);
        for (int k = 0; k < 4; ++k) ME->nPowerup[k] = r.powerups[k];
        setCycleSecond(r.startCycle);
        openGame();
        Live live;
        float sinceMove = 0;
        ResultScene::nScore = -1;
        for (int frame = 0; frame < 20'000 && ResultScene::nScore < 0; ++frame) {
            float dt = 1.0f / 60;
            if (r.unevenFrames) dt = 1.0f / 60 + static_cast<float>((frame * 7919) % 11) * 3e-4f;
            if (r.longFrameEvery && frame % r.longFrameEvery == r.longFrameEvery - 1) dt = 0.25f;
            sinceMove += dt;
            if (game->isGameRunning() && sinceMove >= 0.3f) {
                sinceMove = 0;
                Matrix target;
                for (int x = 0; x < 7 && target.x < 0; x++)
                    for (int y = 0; y < 8 && target.x < 0; y++)
                        if (gem(x, y)->getType() != TYPE_NORMAL && gem(x, y)->isTouchable())
                            target = Matrix(x, y);
                if (target.x < 0 && !game->getSolution().empty()) target = game->getSolution().front();
                if (target.x >= 0) {
                    live.sawSpecial |= gem(target.x, target.y)->getType() == TYPE_SPECIAL;
                    live.sawPowerup |= gem(target.x, target.y)->getType() == TYPE_POWERUP;
                    // A touch a little off the gem's centre, as a thumb gives.
                    app->touchBegan(posGem[target.x][target.y] + engine::Vec2(3.3f, -5.7f));
                    app->touchEnded(posGem[target.x][target.y]);
                }
            }
            app->advanceWallClock(dt);
            app->step(1, dt);
            live.sawBonusMode |= game->isBonusMode();
        }
        EXPECT_GE(ResultScene::nScore, 0) << "the live game did not end";
        live.score = game->getScore();
        live.gems = game->getGemCount();
        live.inputs = GameScene::lastGameInputs();
        return live;
    }
};

TEST_P(ReplayDeterminismTest, TheStreamReplaysToTheScoreAndGemsOfTheGame) {
    const Recorded& r = GetParam();
    const Live live = play(r);
    ASSERT_GT(live.score, 0);
    if (r.powerups[0] + r.powerups[1] + r.powerups[2] + r.powerups[3] > 0) {
        EXPECT_TRUE(live.sawPowerup);
    }
    EXPECT_TRUE(live.sawSpecial);
    EXPECT_TRUE(live.sawBonusMode);
    EXPECT_EQ(live.inputs.boardSeed, r.board);
    EXPECT_GT(live.inputs.touches.size(), 20u);

    // Through the wire form, as the server would keep it.
    std::string error;
    auto stream = decodeReplay(encodeReplay(live.inputs), &error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(*stream, live.inputs);

    app.reset();  // the replay runs its own engine
    for (int run = 0; run < 3; ++run) {
        const bool draw = run == 2;
        ReplayOutcome again = replayGame(*stream, draw);
        EXPECT_TRUE(again.ended) << again.error;
        EXPECT_EQ(again.score, live.score) << (draw ? "drawn" : "not drawn") << ", run " << run;
        EXPECT_EQ(again.gems, live.gems) << (draw ? "drawn" : "not drawn") << ", run " << run;
        EXPECT_EQ(again.frames, stream->frameSteps.size());
    }
    // The touches make the score: without them the same frames crush nothing.
    ReplayStream untouched = *stream;
    untouched.touches.clear();
    ReplayOutcome idle = replayGame(untouched);
    EXPECT_TRUE(idle.ended) << idle.error;
    EXPECT_EQ(idle.score, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Games, ReplayDeterminismTest,
    ::testing::Values(
        Recorded{"seeded_board_fixed_frames", 3, "31415926535897931", {0, 0, 0, 0}, 84, false, 0},
        Recorded{"random_board_with_powerups", 7, "", {2, 2, 2, 2}, 80, false, 0},
        Recorded{"window_frames_and_a_long_one", 11, "27182818284590452", {1, 1, 1, 1}, 82, true, 97}),
    [](const ::testing::TestParamInfo<Recorded>& info) { return std::string(info.param.name); });

}  // namespace
