// The loading scene: its three steps with their texts and bar, the three ways out (the
// tutorial, sign-in scene, home after an automatic sign-in), the configuration that fails and
// then recovers with its growing pauses and the line under the bar, and the back key.
#include <atomic>

#include "SignInFixture.h"
#include "net/LoginManager.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "scenes/TutorialScene.h"
#include "tests/support/TestHttpServer.h"

namespace {

using namespace signintest;

// Adds to the sign-in fixture a way to start the loading scene and to measure frame time from that
// start. Most tests use a real server; the retry test scripts its own.
class LoadingSceneTest : public SignInFixture {
protected:
    // Runs one frame before searching, so the scene has entered and shows its first text. The
    // result is null if the scene is not there.
    LoadingScene* start() {
        app->director()->runWithScene(LoadingScene::createScene());
        app->step();
        return app->findByType<LoadingScene>();
    }
    // Seconds of frame time since the scene started.
    double elapsed() const { return app->director()->getRunningTime() - startedAt; }

    // The director's running time, to be taken just before start(). A test that leaves it at 0
    // must not use elapsed(), which would then count from the director's own beginning.
    double startedAt = 0;
};

TEST_F(LoadingSceneTest, FirstStartWaitsForTheLogoThenOpensTheTutorial) {
    startServer();
    startedAt = app->director()->getRunningTime();
    LoadingScene* loading = start();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(SCENEID, SCENE_LOADING);
    EXPECT_EQ(CURRENT_LAYER, loading);
    EXPECT_EQ(loading->getStatusText(), "Getting time correction...");
    // The bar has two marks per step: 25 times the step number on reaching it and 12.5 more once
    // the step's text is shown. Step 0 with its text gives 12.5, step 1 gives 25 and then 37.5.
    EXPECT_FLOAT_EQ(loading->getPercent(), 12.5f);

    ASSERT_TRUE(pumpUntil([&] { return loading->getStep() == 1; }));
    // Read before waiting for the next text, because the bar stands at 25 only between reaching
    // step 1 and starting its request.
    EXPECT_FLOAT_EQ(loading->getPercent(), 25.0f);
    ASSERT_TRUE(pumpUntil([&] { return loading->getStatusText() == "Getting config file..."; }));
    EXPECT_FLOAT_EQ(loading->getPercent(), 37.5f);
    ASSERT_TRUE(pumpUntil([&] { return loading->getStep() == 2; }));
    EXPECT_FLOAT_EQ(loading->getPercent(), 50.0f);
    EXPECT_FALSE(g_mApi["NewUser"].empty()) << "the operation table is filled";
    ASSERT_TRUE(pumpUntil([&] { return loading->getStatusText() == "Logging in..."; }));
    EXPECT_FLOAT_EQ(loading->getPercent(), 62.5f);
    // The way out is already settled at this point, although the scene stays until the logo's time
    // is over.
    EXPECT_EQ(loading->getResult(), 0) << "no FirstLoad: the tutorial";

    // Nothing leaves before the logo's 3.5 s; the tutorial's last page records that it was seen.
    ASSERT_TRUE(pumpUntil([&] { return shown<TutorialScene>() != nullptr; }));
    EXPECT_GE(elapsed(), 3.5);
    EXPECT_EQ(TutorialScene::nTutorial, 0);
    // Opening the tutorial must not mark it as seen: a player who quits here gets it again at the
    // next start.
    EXPECT_FALSE(engine::KeyValueStore::shared().getBool("FirstLoad", false));
    EXPECT_TRUE(g_szClientKey.empty());
}

TEST_F(LoadingSceneTest, NoStoredKeyOpensSignInRightAfterTheConfiguration) {
    startServer();
    // With the tutorial marked as seen and no client key stored, the sign-in scene is the only way
    // out left.
    engine::KeyValueStore::shared().setBool("FirstLoad", true);
    startedAt = app->director()->getRunningTime();
    start();
    // Waits only until the scene can be found, so elapsed() is read at the earliest moment. The
    // second wait below, for it to be shown, does not count towards the 3.5 s.
    ASSERT_TRUE(pumpUntil([&] { return app->findByType<GoogleLoginScene>() != nullptr; }));
    EXPECT_LT(elapsed(), 3.5) << "the sign-in scene does not wait for the logo";
    ASSERT_TRUE(pumpUntil([&] { return shown<GoogleLoginScene>() != nullptr; }));
    EXPECT_EQ(SCENEID, SCENE_LOGIN);
}

TEST_F(LoadingSceneTest, AStoredKeySignsInAgainThenShowsHome) {
    startServer();
    // A player who signed in on this device before.
    lxtest::Json first = lxtest::signUp(server->port(), "Returning Rita", "rita@example.org");
    ASSERT_TRUE(first.ok());
    auto& store = engine::KeyValueStore::shared();
    store.setBool("FirstLoad", true);
    store.setString("ClientKey", first.str("k"));
    // Device values are stored under the player's name, so this amount can only turn up in ME once
    // the sign-in has named that player.
    store.setInt("cnt_gold_Returning Rita", 321);
    // The platform's part of the sign-in, as the Java part answers "googlePlusLogin".
    bool answered = false;
    // A failing ASSERT inside a lambda leaves the lambda, not the test. The answered flag, set on
    // its last line, lets the test stop there instead of waiting for a sign-in that was never
    // reported.
    auto platformSignsIn = [&] {
        lxtest::Json proof = lxtest::parse(
            lxtest::post(server->port(), "/SignIn", "n=Returning%20Rita&e=rita%40example%2eorg&p=password1"));
        ASSERT_TRUE(proof.ok());
        // The proof is handed over before success is reported, so it is in place when the game
        // reacts to the callback.
        setSignInProof(proof.str("proof"));
        BridgeCallbacks::googlePlusLoginSuccess("Returning Rita", "rita@example.org",
                                                "https://pics.example/r.png");
        answered = true;
    };

    startedAt = app->director()->getRunningTime();
    LoadingScene* loading = start();
    ASSERT_TRUE(pumpUntil([&] { return loading->getStatusText() == "Logging in..."; }));
    EXPECT_EQ(g_szClientKey, first.str("k")) << "the stored key is read";
    // A full second passes without an answer from the platform; the stored key alone must not
    // carry the scene beyond step 2.
    pumpFor(1.0f);
    EXPECT_EQ(loading->getStep(), 2) << "waits for the sign-in";
    platformSignsIn();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(pumpUntil([&] { return loading->getStep() == 3; }));
    EXPECT_FLOAT_EQ(loading->getPercent(), 75.0f);
    EXPECT_EQ(ME->szName, "Returning Rita");
    EXPECT_EQ(ME->nGold, 321) << "the device's values of that player";
    EXPECT_EQ(ME->szImageUrl, "https://pics.example/r.png");
    // The old key is replaced both in memory and in the store. If only one changed, the next start
    // would read a different key from the one in use.
    EXPECT_NE(g_szClientKey, first.str("k")) << "NewUser issues a fresh key";
    EXPECT_EQ(store.getString("ClientKey"), g_szClientKey);
    ASSERT_TRUE(pumpUntil([&] { return shown<MainScene>() != nullptr; }));
    EXPECT_GE(elapsed(), 3.5) << "home follows the logo";
}

TEST_F(LoadingSceneTest, AbandonedAutomaticSignInLeadsToTheSignInScene) {
    startServer();
    auto& store = engine::KeyValueStore::shared();
    // Without this flag the scene would leave for the tutorial, as in the first test, and the
    // abandoned sign-in would not be reached.
    store.setBool("FirstLoad", true);
    store.setString("ClientKey", "00112233445566778899aabbccddeeff");
    LoadingScene* loading = start();
    ASSERT_TRUE(pumpUntil([&] { return loading->getStatusText() == "Logging in..."; }));
    // Only the indicator is stopped and no success is reported. That has to be enough for the
    // loading scene to give up waiting at step 2.
    BridgeCallbacks::stopActivityIndicator();  // the platform's answer to a cancelled sign-in
    ASSERT_TRUE(pumpUntil([&] { return shown<GoogleLoginScene>() != nullptr; }));
}

// The configuration server refuses three times, then answers; the clock request fails (404),
// which the platform answers with no correction.
TEST_F(LoadingSceneTest, FailingConfigurationIsAskedAgainAfterGrowingPausesThenCompletes) {
    testsupport::TestHttpServer scripted;
    ASSERT_TRUE(scripted.start());
    // Atomic because the server's handler changes it while the test reads it, possibly from
    // another thread.
    std::atomic<int> asked{0};
    scripted.handle("/client/ggs", [&](const testsupport::TestHttpRequest&) {
        testsupport::TestHttpReply reply;
        // The counter is raised before it is compared, so requests 1 to 3 get the 503 and the
        // fourth gets the full answer.
        if (++asked <= 3) {
            reply.status = 503;
            reply.body = "busy";
            return reply;
        }
        std::string body = "{\"s\":\"OK\"";
        // Gives each operation name a list with one address, so the finished body has the "s"
        // field followed by one array per name.
        for (const char* name : API_NAMES)
            body += std::string(",\"") + name + "\":[\"http://127.0.0.1:1/x\"]";
        reply.body = body + "}";
        return reply;
    });
    DesktopPlatform::setConfigUrl(scripted.url("/client/ggs"));
    engine::KeyValueStore::shared().setBool("FirstLoad", true);

    LoadingScene* loading = start();
    // Both conditions are needed: the counter rises when the request arrives at the server, which
    // is before the scene has received the refusal and written its line.
    ASSERT_TRUE(pumpUntil([&] { return asked == 1 && !loading->getRetryText().empty(); }));
    EXPECT_FLOAT_EQ(loading->getPercent(), 37.5f) << "the step stays as it is";
    EXPECT_EQ(loading->getStatusText(), "Getting config file...");
    EXPECT_EQ(loading->getRetryText(), "The game server cannot be reached. Retrying in 1 s...");

    // Each pause is waited out in full (frame time) from the failure, then the request goes again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The pauses for the three failures are 1, 2 and 4 s. As whole numbers they are exact in a
        // float, so the comparison with == below is sound.
        float pause = LoadingScene::retryPause(attempt);
        ASSERT_TRUE(pumpUntil([&] { return loading->getRetryDelay() == pause; })) << attempt;
        // Taken as soon as the new delay is seen, which makes it the start of the pause to within
        // a frame or so. The check below allows three frames of 1/60 s, that is 0.05 s.
        double failedAt = app->director()->getRunningTime();
        char line[80];
        std::snprintf(line, sizeof line, "The game server cannot be reached. Retrying in %.0f s...", pause);
        EXPECT_EQ(loading->getRetryText(), line);
        // The count must still equal the attempt's number: no further request may go out while the
        // pause is running.
        EXPECT_EQ(asked.load(), attempt);
        ASSERT_TRUE(pumpUntil([&] { return asked == attempt + 1; }, 30)) << attempt;
        EXPECT_NEAR(app->director()->getRunningTime() - failedAt, pause, 3.0 / 60) << attempt;
    }
    ASSERT_TRUE(pumpUntil([&] { return loading->getStep() == 2; }));
    EXPECT_EQ(loading->getRetryText(), "") << "the line goes once the server answers";
    // The table holds the address from the fourth answer, so the recovered configuration was read
    // and not merely received.
    EXPECT_EQ(g_mApi["GetGame"], std::vector<std::string>{"http://127.0.0.1:1/x"});
    ASSERT_TRUE(pumpUntil([&] { return shown<GoogleLoginScene>() != nullptr; }));
}

TEST_F(LoadingSceneTest, RetryPausesDoubleFromOneSecondUpToThirty) {
    // Attempts count from 1, hence the index attempt - 1. Attempt 5 waits 16 s; doubling again
    // would give 32, so attempt 6 and those after it stay at 30.
    const float expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
    for (int attempt = 1; attempt <= 8; ++attempt)
        EXPECT_FLOAT_EQ(LoadingScene::retryPause(attempt), expected[attempt - 1]) << attempt;
}

TEST_F(LoadingSceneTest, BackKeyEndsTheAppUnlessAPopupOrTheIndicatorTakesIt) {
    // The configuration cannot be fetched from here, so the scene keeps retrying and stays in
    // place while the three presses are tried on it.
    DesktopPlatform::setConfigUrl("http://127.0.0.1:1/client/ggs");
    LoadingScene* loading = start();
    ActivityIndicator::getInstance()->startAnimating(loading);
    app->pressBack();
    app->step();
    EXPECT_FALSE(app->director()->isEnded()) << "ignored under the indicator";
    // Stopped before the popup appears; otherwise the next press would again be ignored because of
    // the indicator and would say nothing about the popup.
    ActivityIndicator::me->stopAnimating();

    AlertView::createWithLayer(loading, "A popup", 1, false, -1);
    app->step();
    app->pressBack();
    app->step();
    EXPECT_FALSE(app->director()->isEnded()) << "the press closes the popup only";
    // The press must have been used up by the popup: it is gone and the app still runs.
    EXPECT_EQ(alert(), nullptr);

    // With neither indicator nor popup left, the same key now reaches the scene and ends the app.
    app->pressBack();
    app->step();
    EXPECT_TRUE(app->director()->isEnded());
}

}  // namespace
