// A game is a function of its inputs: a table of recorded games (boards from a seed and random
// ones, powerups, specials and bonus mode, a window's uneven frames, a stalled device in the
// middle of a game, and the scripted player's game through the real screens against a real
// server, with a crush in the frame its game ends) replays from each stream to exactly its score
// and gems, with and without drawing, again and again in one process.
#include <cmath>
#include <ctime>
#include <string>

#include "app/GameData.h"
#include "bot/ScriptedPlayer.h"
#include "engine/base/RefPtr.h"
#include "replay/ReplayGame.h"
#include "scenes/LoadingScene.h"
#include "scenes/ReplayPoster.h"
#include "scenes/ResultRules.h"
#include "scenes/ResultScene.h"
#include "scenes/ScorePoster.h"
#include "tests/game/GameFixture.h"
#include "tests/signin/SignInFixture.h"

using namespace gametest;

namespace {

enum class Player {
    SceneBot,  // touches the game scene straight away: every 0.3 s a special or powerup, else a move
    Screens,   // the scripted player from the loading scene: sign-in, main, shop, game, result
};

struct Recorded {
    const char* name;
    Player player;
    long seed;           // the device's random generator before the game
    const char* board;   // the shared seed ("" for a random board); the screens take the server's
    int powerups[4];     // the stock at the start (the screens' player has what its account has)
    int startCycle;      // the cycle second the game opens at; the screens: the server's at start
    bool unevenFrames;   // a window's frame steps instead of a fixed one
    int longFrameEvery;  // a 0.25 s frame every so many frames; 0 for none
    float stallAfter;    // seconds into the game the device stalls for 4 s; 0 for none
};

void PrintTo(const Recorded& r, std::ostream* os) { *os << r.name; }

// What the live game did that a replay must do too.
struct Live {
    int score = 0, gems = 0;  // before the level bonus
    bool sawBonusMode = false, sawSpecial = false, sawPowerup = false, sawStall = false;
    bool crushedAsItEnded = false;  // points landed in the frame the game ended
    ReplayStream inputs;
};

constexpr float STALL_SECONDS = 4;
constexpr float LONGEST_FRAME = 0.25f;  // what the engine makes of a stall

// The frame step the table gives frame `frame`, `elapsed` seconds into the game; the wall clock
// moves on by the step, or by the whole stall.
float frameStep(const Recorded& r, int frame, float elapsed, bool& stalled, double& clockStep) {
    float dt = 1.0f / 60;
    if (r.unevenFrames) dt = 1.0f / 60 + static_cast<float>((frame * 7919) % 11) * 3e-4f;
    if (r.longFrameEvery && frame % r.longFrameEvery == r.longFrameEvery - 1) dt = LONGEST_FRAME;
    clockStep = dt;
    if (r.stallAfter > 0 && !stalled && elapsed >= r.stallAfter) {
        stalled = true;
        dt = LONGEST_FRAME;
        clockStep = STALL_SECONDS;
    }
    return dt;
}

void observe(const GameScene* game, Live& live) {
    live.score = game->getScore();
    live.gems = game->getGemCount();
    live.sawBonusMode |= game->isBonusMode();
}

// The cycle second the frame about to run reads (the game's own tick updates the shared clock).
int cycleSecondOfNextFrame() {
    GameTime probe = *GAMETIME;
    probe.update();
    return probe.nCycleTime;
}

// A player's touch on the board's group, taken as the next frame's touch: on its first cell, as
// the scripted player picks (the group is counted from it, a special there included); false when
// there is none at rest.
bool touchAGroup(GameScene& game) {
    if (game.getSolution().empty()) return false;
    const Matrix cell = game.getSolution().front();
    Gem* gem = game.gemAt(cell.x, cell.y);
    if (!gem || !gem->isTouchable() || gem->getStatus() != STATUS_NORMAL) return false;
    game.recordTouch(gem->getParent()->convertToWorldSpace(gem->getPosition()));
    return true;
}

// The scripted player's game through the real screens, on an engine of its own.
struct Screens : signintest::SignInFixture {
    void TestBody() override {}
    using SignInFixture::SetUp;
    using SignInFixture::TearDown;

    Live play(const Recorded& r) {
        Live live;
        if (vPurchaseItem.empty()) loadUserData();
        seedRandom(r.seed);
        startServer(lxtest::offsetForSecond(r.startCycle));
        app->setWallClock(std::time(nullptr));
        app->director()->runWithScene(LoadingScene::createScene());
        ScriptedPlayer::Options o;
        o.name = "Replay Rex";
        o.email = "rex@example.org";
        o.password = "rex's own password";
        ScriptedPlayer bot(o);
        bool stalled = false;
        float elapsed = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int frame = 0; !shown<ResultScene>() && bot.getState() == ScriptedPlayer::State::Playing;
             ++frame) {
            if (std::chrono::steady_clock::now() > until) break;
            // Held through the step and read after it whatever its state: a frame takes its touches
            // before the timer's tick, so points land in the frame that ends the game, and that
            // frame hands the scene to the slide, where findByType no longer sees it.
            engine::RefPtr<GameScene> game = app->findByType<GameScene>();
            double clockStep = 0;
            const float dt =
                frameStep(r, frame, game && game->isGameRunning() ? elapsed : 0, stalled, clockStep);
            if (game && game->isGameRunning()) elapsed += dt;
            app->advanceWallClock(clockStep);
            // The bot's taps reach the frame that ends the game only now and then; the test's own
            // touch does every time, after a second's rest that lets every effect and fall end.
            const int second = game && game->isGameRunning() ? cycleSecondOfNextFrame() : 0;
            const bool handRests = second >= GAME_END_SECOND - 1;
            const bool lastFrame = second >= GAME_END_SECOND;
            const int scoreBefore = game ? game->getScore() : 0;
            const bool touched = lastFrame && touchAGroup(*game);
            app->step(1, dt);
            if (!handRests) bot.update();
            if (game) observe(game.get(), live);
            if (lastFrame) {
                EXPECT_TRUE(game->isGameOver()) << "the clock read the end second, the game went on";
                EXPECT_TRUE(touched) << "no group at rest in the last frame";
                live.crushedAsItEnded = game->getScore() > scoreBefore;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        EXPECT_EQ(bot.getState(), ScriptedPlayer::State::Playing) << bot.getFailure();
        ResultScene* result = shown<ResultScene>();
        EXPECT_NE(result, nullptr) << "the game did not end";
        EXPECT_EQ(bot.getGamesStarted(), 1);
        EXPECT_TRUE(live.crushedAsItEnded) << "the last frame's touch landed no points";
        // What the result scene took over from the game scene is what it posts.
        if (result) {
            EXPECT_EQ(ResultScene::nGem, live.gems);
            EXPECT_EQ(ResultScene::nScore, scoreWithBonus(live.score, result->nBonus));
        }
        live.sawStall = stalled;
        live.inputs = GameScene::lastGameInputs();
        return live;
    }
};

class ReplayDeterminismTest : public GameFixture, public ::testing::WithParamInterface<Recorded> {
protected:
    Live playOnTheGameScene(const Recorded& r) {
        seedRandom(r.seed);
        if (*r.board) loadBoard(r.board);
        for (int k = 0; k < 4; ++k) ME->nPowerup[k] = r.powerups[k];
        setCycleSecond(r.startCycle);
        openGame();
        Live live;
        float sinceMove = 0, elapsed = 0;
        bool stalled = false;
        ResultScene::nScore = -1;
        for (int frame = 0; frame < 20'000 && ResultScene::nScore < 0; ++frame) {
            double clockStep = 0;
            const float dt = frameStep(r, frame, elapsed, stalled, clockStep);
            elapsed += dt;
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
            app->advanceWallClock(clockStep);
            app->step(1, dt);
            observe(game, live);
        }
        EXPECT_GE(ResultScene::nScore, 0) << "the live game did not end";
        live.sawStall = stalled;
        live.inputs = GameScene::lastGameInputs();
        return live;
    }

    Live play(const Recorded& r) {
        if (r.player == Player::SceneBot) return playOnTheGameScene(r);
        app.reset();                       // the screens run on an engine of their own
        const GameTime clock = *GAMETIME;  // the loading scene corrects it to the server's
        Screens screens;
        screens.SetUp();
        Live live = screens.play(r);
        ScorePoster::reset();
        ReplayPoster::reset();
        screens.TearDown();
        *GAMETIME = clock;
        return live;
    }
};

TEST_P(ReplayDeterminismTest, TheStreamReplaysToTheScoreAndGemsOfTheGame) {
    const Recorded& r = GetParam();
    const Live live = play(r);
    ASSERT_GT(live.score, 0);
    EXPECT_GT(live.inputs.touches.size(), 20u);
    if (r.player == Player::SceneBot) {
        EXPECT_EQ(live.inputs.boardSeed, r.board);
        EXPECT_TRUE(live.sawSpecial);
        EXPECT_TRUE(live.sawBonusMode);
        if (r.powerups[0] + r.powerups[1] + r.powerups[2] + r.powerups[3] > 0) EXPECT_TRUE(live.sawPowerup);
    } else {
        EXPECT_EQ(live.inputs.boardSeed.size(), 17u) << "dealt from the server's seed";
        EXPECT_EQ(live.inputs.playerName, "Replay Rex");
        EXPECT_GE(live.inputs.game, 0) << "the seed's reply named its game";
    }
    if (r.stallAfter > 0) {
        ASSERT_TRUE(live.sawStall);
        // The timer saw the clock jump by the stall.
        bool jumped = false;
        for (size_t i = 1; i < live.inputs.seconds.size(); ++i)
            jumped |= live.inputs.seconds[i].correctedSecond - live.inputs.seconds[i - 1].correctedSecond >=
                      static_cast<long long>(STALL_SECONDS) - 1;
        EXPECT_TRUE(jumped);
    }

    // Through the wire form, as the server would keep it.
    std::string error;
    auto stream = decodeReplay(encodeReplay(live.inputs), &error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(*stream, live.inputs);

    // Drawing costs tens of times more than the game's logic under the sanitizers: once drawn,
    // between undrawn runs (what a drawn frame leaves behind must not reach the next replay).
    app.reset();  // the replay runs its own engine
    constexpr int RUNS = 8;
    for (int run = 0; run < RUNS; ++run) {
        const bool draw = run == 1;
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
        Recorded{"seeded_board_fixed_frames",
                 Player::SceneBot,
                 3,
                 "31415926535897931",
                 {0, 0, 0, 0},
                 84,
                 false,
                 0,
                 0},
        Recorded{"random_board_with_powerups", Player::SceneBot, 7, "", {2, 2, 2, 2}, 80, false, 0, 0},
        Recorded{"window_frames_and_a_long_one",
                 Player::SceneBot,
                 11,
                 "27182818284590452",
                 {1, 1, 1, 1},
                 82,
                 true,
                 97,
                 0},
        Recorded{
            "a_stall_in_the_middle", Player::SceneBot, 5, "16180339887498948", {1, 0, 2, 1}, 80, true, 0, 12},
        Recorded{
            "scripted_player_through_the_screens", Player::Screens, 13, "", {0, 0, 0, 0}, 60, false, 0, 0}),
    [](const ::testing::TestParamInfo<Recorded>& info) { return std::string(info.param.name); });

}  // namespace
