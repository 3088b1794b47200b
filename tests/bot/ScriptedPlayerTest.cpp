// The scripted player against a real server, from the loading scene as a person starts: it makes
// its account in the sign-in dialog, plays a whole game through the shop's go button and stops
// at the game's instant leaderboard; between games it takes the wait button and goes round the
// loop; a refused or unreachable sign-in ends it with a clear reason; out of lives it
// buys them with gold or watches the reward clip. The game clock runs at the frame clock's pace
// (the wall clock is moved with every frame), so a game takes seconds, not minutes.
#include <algorithm>
#include <ctime>

#include "SignInFixture.h"
#include "app/GameData.h"
#include "app/LifeManager.h"
#include "bot/ScriptedPlayer.h"
#include "engine/base/Log.h"
#include "game/Gem.h"
#include "platform/DesktopSignIn.h"
#include "scenes/GameScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/ResultScene.h"

namespace {

using namespace signintest;

const char* const kPassword = "bot's own password";

class ScriptedPlayerTest : public SignInFixture {
protected:
    // A server at `second` of its cycle; the loading scene as start-up opens it.
    void startAt(int second) {
        // What start-up builds before the first scene: the gems' animations, the shop's articles.
        static bool animations = false;
        if (!animations) loadAnimation();
        animations = true;
        if (vPurchaseItem.empty()) loadUserData();
        startServer(lxtest::offsetForSecond(second));
        app->setWallClock(std::time(nullptr));
        app->director()->runWithScene(LoadingScene::createScene());
    }
    ScriptedPlayer::Options account(const std::string& name, int cycles) const {
        ScriptedPlayer::Options o;
        o.name = name;
        o.email = "bot@example.org";
        o.password = kPassword;
        o.cycles = cycles;
        return o;
    }
    // Frames until the player is done or has failed; false when `realSeconds` ran out first.
    bool play(ScriptedPlayer& bot, double realSeconds = 120) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (bot.getState() == ScriptedPlayer::State::Playing) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->step(1, 1.0f / 60);
            app->advanceWallClock(1.0 / 60);
            bot.update();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    static bool anyLineHas(const engine::LogCapture& log, const std::string& fragment) {
        for (const std::string& line : log.lines())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ScriptedPlayerTest, MakesItsAccountPlaysAWholeGameAndStopsAtItsInstantLeaderboard) {
    startAt(40);
    engine::LogCapture log;
    ScriptedPlayer bot(account("Robo Rita", 1));
    ASSERT_TRUE(play(bot)) << "games started " << bot.getGamesStarted();
    ASSERT_EQ(bot.getState(), ScriptedPlayer::State::Done) << bot.getFailure();
    EXPECT_EQ(bot.getGamesStarted(), 1);
    EXPECT_EQ(bot.getGamesEnded(), 1);
    ResultScene* result = shown<ResultScene>();
    ASSERT_NE(result, nullptr);
    ASSERT_FALSE(result->vCells.empty());
    EXPECT_NE(std::find(bot.getLeaderboard().begin(), bot.getLeaderboard().end(), "Robo Rita"),
              bot.getLeaderboard().end());
    EXPECT_TRUE(anyLineHas(log, "Bot Robo Rita: instant leaderboard of game 1: "));
    EXPECT_TRUE(anyLineHas(log, "Bot Robo Rita: game 1 ended (score "));
    EXPECT_GT(ResultScene::nScore, 0) << "it crushed groups";
    EXPECT_EQ(ME->szName, "Robo Rita");
    EXPECT_FALSE(ME->bGuest);
    EXPECT_TRUE(lxtest::parse(lxtest::get(server->port(), "/CheckUser?v=17&k=" + g_szClientKey)).ok());
    EXPECT_TRUE(anyLineHas(log, "Bot Robo Rita: signing in through the dialog"));
    EXPECT_FALSE(anyLineHas(log, kPassword)) << "the password reaches no log line";
    EXPECT_FALSE(anyLineHas(log, htmlEscapedString(kPassword)));
}

// Between games: the wait button, the shop opening by itself at 26, and from the result scene
// on to the next game, twice round.
TEST_F(ScriptedPlayerTest, GoesRoundTheLoopFromTheWaitButton) {
    startAt(112);
    engine::LogCapture log;
    ScriptedPlayer bot(account("Robo Rolf", 2));
    ASSERT_TRUE(play(bot, 240)) << "games started " << bot.getGamesStarted();
    ASSERT_EQ(bot.getState(), ScriptedPlayer::State::Done) << bot.getFailure();
    EXPECT_EQ(bot.getGamesStarted(), 2);
    EXPECT_EQ(bot.getGamesEnded(), 2);
    EXPECT_TRUE(anyLineHas(log, "Bot Robo Rolf: waiting for the next game to start by itself"));
    EXPECT_TRUE(anyLineHas(log, "Bot Robo Rolf: instant leaderboard of game 2: "));
    EXPECT_NE(shown<ResultScene>(), nullptr);
}

struct FailureCase {
    const char* what;
    bool serverUp;
    const char* reason;  // a fragment of the failure line
};

class ScriptedPlayerFailure : public ScriptedPlayerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScriptedPlayerFailure, EndsWithAClearReason) {
    startAt(40);
    // The name is taken by someone with another password.
    ASSERT_TRUE(lxtest::parse(
                    lxtest::post(server->port(), "/SignIn", "n=Taken&e=bot%40example.org&p=not%20the%20bots"))
                    .ok());
    if (!GetParam().serverUp) DesktopPlatform::setConfigUrl("http://127.0.0.1:1/client/ggs");
    ScriptedPlayer::Options o = account("Taken", 1);
    o.signInLimit = 20;
    ScriptedPlayer bot(o);
    ASSERT_TRUE(play(bot));
    EXPECT_EQ(bot.getState(), ScriptedPlayer::State::Failed);
    EXPECT_NE(bot.getFailure().find(GetParam().reason), std::string::npos) << bot.getFailure();
    EXPECT_FALSE(bot.isSignedIn());
    EXPECT_EQ(bot.getGamesStarted(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedPlayerFailure,
    ::testing::Values(
        FailureCase{"refused", true,
                    "the sign-in as Taken was refused: Wrong name, e-mail address or password."},
        FailureCase{"unreachable", false, "could not sign in as Taken within 20 s"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

// Too many sign-ins from one address is a reason to wait, not to give up.
TEST_F(ScriptedPlayerTest, WaitsWhenTheServerAsksForAMinute) {
    server = std::make_unique<lxtest::ServerProcess>(
        "sqlite:" + data.path() + "/server.sqlite", data.path() + "/server.secret",
        lxtest::offsetForSecond(40), std::vector<std::string>{"--signins-per-minute", "1"});
    DesktopPlatform::setConfigUrl(configUrl());
    app->setWallClock(std::time(nullptr));
    app->director()->runWithScene(LoadingScene::createScene());
    // The address's one sign-in of this minute.
    ASSERT_TRUE(
        lxtest::parse(lxtest::post(server->port(), "/SignIn", "n=Early&e=e%40example.org&p=password1")).ok());
    engine::LogCapture log;
    ScriptedPlayer::Options o = account("Patient", 1);
    o.signInLimit = 150;
    ScriptedPlayer bot(o);
    ASSERT_TRUE(play(bot));
    EXPECT_EQ(bot.getState(), ScriptedPlayer::State::Failed);
    EXPECT_NE(bot.getFailure().find("could not sign in as Patient within 150 s: Too many sign-ins"),
              std::string::npos)
        << bot.getFailure();
    int tries = 0;
    for (const std::string& line : log.lines())
        tries += line.find("Bot Patient: signing in through the dialog") != std::string::npos;
    EXPECT_EQ(tries, 3) << "at the start, then after each minute's wait";
}

struct LivesCase {
    const char* what;
    int gold;
    const char* logLine;
};

class ScriptedPlayerOutOfLives : public ScriptedPlayerTest,
                                 public ::testing::WithParamInterface<LivesCase> {};

// No life on the device when it signs in: it gets one as a player can, then starts a game.
TEST_P(ScriptedPlayerOutOfLives, GetsALifeThenPlays) {
    auto& store = engine::KeyValueStore::shared();
    store.setInt("cnt_life_Lifeless", 0);
    store.setInt("cnt_gold_Lifeless", GetParam().gold);
    store.setString("LIFE_TIME_Lifeless", std::to_string(std::time(nullptr)));
    DesktopPlatform::setRewardClipSeconds(1);
    startAt(40);
    engine::LogCapture log;
    ScriptedPlayer bot(account("Lifeless", 0));
    ASSERT_TRUE(play(bot));
    ASSERT_EQ(bot.getState(), ScriptedPlayer::State::Done) << bot.getFailure();
    EXPECT_EQ(bot.getGamesStarted(), 1);
    EXPECT_TRUE(anyLineHas(log, GetParam().logLine));
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedPlayerOutOfLives,
                         ::testing::Values(LivesCase{"gold", 10, "buying lives with gold"},
                                           LivesCase{"clip", 0, "watching the reward clip"}),
                         [](const ::testing::TestParamInfo<LivesCase>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
