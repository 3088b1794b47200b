// The sign-in scene and the sign-in manager against a real server: the agreement, guest play
// with the device's values, a signed-in player registered through "NewUser" and
// "SetProfileImage", a refused sign-in, and a server that cannot be reached (five repeats with
// growing pauses, then an alert).
#include <algorithm>

#include "SignInFixture.h"
#include "engine/base/Log.h"
#include "engine/ui/HtmlView.h"
#include "net/LoginManager.h"
#include "platform/DesktopWebView.h"
#include "platform/WebViewSurface.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/HtmlViewScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "scenes/menus/MenuScreens.h"
#include "ui/NavigateView.h"

namespace {

using namespace signintest;

// Drives the sign-in from taps to the scene or alert it ends in, with the test itself playing the
// platform's part. A tap on "signIn" is followed by a direct call to
// BridgeCallbacks::googlePlusLoginSuccess, and frames are then stepped until the result shows.
// Tests that sign in against the real server call startServer and then loadConfiguration first,
// because the operation table is filled from that server's reply. The results are read from
// process-wide state such as ME, g_szClientKey and the key-value store, which the fixture resets
// or reopens around a test.
class LoginTest : public SignInFixture {
protected:
    // One frame is stepped before the search, so the layer handed back belongs to a scene that is
    // already running. The result is null if no such layer is found.
    GoogleLoginScene* openSignIn() {
        app->director()->runWithScene(GoogleLoginScene::createScene());
        app->step();
        return app->findByType<GoogleLoginScene>();
    }
    // The tap flips a toggle, so this works once per opened scene: a second call would withdraw
    // the agreement and fail the assertion. The scene must be open already. A failed ASSERT only
    // leaves this helper, and the calling test goes on.
    void agree() {
        tapNamed("agree");
        ASSERT_TRUE(app->findByType<GoogleLoginScene>()->isAgreed());
    }
    // What the platform answers after its own sign-in: a proof for NewUser, then the identity.
    void platformSignsIn(const std::string& name, const std::string& email, const std::string& picture) {
        // Signing in on the server's own page yields a proof the server will accept later. The
        // values are percent-encoded so that a space, "@" or "&" in them cannot break up the form.
        lxtest::Json proof = lxtest::parse(lxtest::post(
            server->port(), "/SignIn",
            "n=" + lxtest::percentEncode(name) + "&e=" + lxtest::percentEncode(email) + "&p=password1"));
        ASSERT_TRUE(proof.ok());
        // The proof has to be in place before the callback, since the callback is what sets off
        // the NewUser request that carries it.
        setSignInProof(proof.str("proof"));
        BridgeCallbacks::googlePlusLoginSuccess(name, email, picture);
    }
    // Counts matching lines, not matches: each comparison adds 0 or 1, so a line holding the
    // fragment twice still counts once.
    static int countLines(const engine::LogCapture& log, const std::string& fragment) {
        int n = 0;
        for (const std::string& line : log.lines()) n += line.find(fragment) != std::string::npos;
        return n;
    }
};

TEST_F(LoginTest, BothWaysInNeedTheAgreement) {
    GoogleLoginScene* scene = openSignIn();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SCENEID, SCENE_LOGIN);
    EXPECT_EQ(CURRENT_LAYER, scene);
    for (const char* way : {"guest", "signIn"}) {
        tapNamed(way);
        ASSERT_NE(alert(), nullptr) << way;
        EXPECT_EQ(alert()->getMessage(), GoogleLoginScene::kAgreeText);
        EXPECT_EQ(alert()->getCancelButton(), nullptr);
        EXPECT_EQ(ActivityIndicator::me, nullptr) << "no sign-in starts";
        app->advance(1.0f);
        // The alert is closed and a frame stepped before the next pass. Otherwise the second way
        // in could find the first one's alert and pass without raising its own.
        alert()->onCancel(false);
        app->step();
    }
    // The toggle flips both ways and shows it.
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(app->findByName("agree"));
    ASSERT_NE(toggle, nullptr);
    // Index 1 is the state without agreement and index 0 the agreed one, so the two taps below
    // take it 1, 0, 1.
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    tapNamed("agree");
    EXPECT_TRUE(scene->isAgreed());
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    tapNamed("agree");
    EXPECT_FALSE(scene->isAgreed());
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
}

// The two pages open in the viewer, whose back leads to the sign-in scene; on the desktop the
// viewer's web view shows them inside the game's window, and no browser starts.
TEST_F(LoginTest, TermsAndPrivacyOpenTheirPagesInTheViewer) {
    const std::string record = data.path() + "/opened.txt";
    const std::string script =
        data.write("browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    DesktopPlatform::setBrowserCommand(script);
    installMenuScreens();
    openSignIn();
    const std::pair<const char*, const char*> links[] = {{"terms", "Html/help_Legal_TOS.html"},
                                                         {"privacy", "Html/help_Legal_Privacy.html"}};
    for (const auto& [link, page] : links) {
        tapNamed(link);
        // Both conditions are needed: the viewer scene must have finished sliding in, and the web
        // view must report itself shown, before its page can be examined.
        ASSERT_TRUE(
            pumpUntil([&] { return shown<HtmlViewScene>() != nullptr && DesktopWebView::state().shown; }));
        EXPECT_EQ(NavigateView::eBack, BACK_LOGIN);
        EXPECT_EQ(alert(), nullptr) << "no agreement is needed to read them";
        auto* view = dynamic_cast<engine::HtmlView*>(WebViewSurface::view());
        ASSERT_NE(view, nullptr) << link;
        EXPECT_EQ(view->getPage(), page);
        EXPECT_FALSE(view->find("h1").empty()) << link;
        NavigateView* bar = app->findByType<NavigateView>();
        ASSERT_NE(bar, nullptr);
        tapNode(bar->getBackButton());
        ASSERT_TRUE(pumpUntil([&] { return shown<GoogleLoginScene>() != nullptr; })) << link;
        EXPECT_EQ(WebViewSurface::view(), nullptr) << link;
    }
    // A browser would run as a separate process, so it gets a little real time to write its
    // record. Without the pause the check could pass merely by being early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record)) << "the pages are the game's own: no browser";
}

TEST_F(LoginTest, GuestGetsTheDeviceValuesBackWithTheirLevelUpsAndGoesHome) {
    auto& store = engine::KeyValueStore::shared();
    store.setInt("cnt_gold_Guest", 77);
    store.setInt("cnt_level_Guest", 0);
    // More than the first level needs: the level-up is applied.
    store.setInt("score_Guest", LEVELINFO[0].xp + 5);
    // Both copies of the key start out filled, because the fixture leaves them empty and the
    // checks at the end would otherwise prove nothing.
    g_szClientKey = ME->szClientKey = "left from a sign-out";
    openSignIn();
    agree();
    tapNamed("guest");
    ASSERT_TRUE(pumpUntil([&] { return shown<MainScene>() != nullptr; }));
    EXPECT_EQ(ME->szName, "Guest");
    EXPECT_TRUE(ME->bGuest);
    EXPECT_EQ(ME->nLevel, 1);
    // A lower bound, so gold added on the way in does not fail the test; only losing some of the
    // stored 77 does.
    EXPECT_GE(ME->nGold, 77);
    EXPECT_TRUE(ME->szClientKey.empty()) << "a guest posts nothing under another player's key";
    EXPECT_TRUE(g_szClientKey.empty());
}

TEST_F(LoginTest, SignedInPlayerIsRegisteredAndGoesHome) {
    startServer();
    loadConfiguration();
    openSignIn();
    agree();
    tapNamed("signIn");
    ASSERT_NE(ActivityIndicator::me, nullptr) << "the indicator turns while the platform signs in";
    platformSignsIn("Nadia North", "nadia@example.org", "https://pics.example/n.png");
    ASSERT_TRUE(pumpUntil([&] { return shown<MainScene>() != nullptr; }));
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    EXPECT_EQ(ME->szName, "Nadia North");
    EXPECT_EQ(ME->szEmail, "nadia@example.org");
    EXPECT_FALSE(ME->bGuest);
    EXPECT_EQ(ME->nLeague, 0);
    EXPECT_EQ(ME->nLevel, 0) << "a new player's total of 0";
    EXPECT_EQ(ME->szImageUrl, "https://pics.example/n.png");
    // The key is held in three places, the user, the global and the key-value store, and the
    // checks from here on require all three to agree.
    EXPECT_EQ(ME->szClientKey.size(), 32u);
    EXPECT_EQ(g_szClientKey, ME->szClientKey);
    EXPECT_EQ(engine::KeyValueStore::shared().getString("ClientKey"), g_szClientKey);
    // The key works on the server.
    EXPECT_TRUE(lxtest::parse(lxtest::get(server->port(), "/CheckUser?v=17&k=" + g_szClientKey)).ok());
    // The picture was recorded.
    lxtest::Json extras = lxtest::parse(lxtest::get(server->port(), "/GetLeaderboardExtras?n=Nadia%20North"));
    ASSERT_TRUE(extras.ok());
    EXPECT_EQ(extras.str("url"), "https://pics.example/n.png");
}

TEST_F(LoginTest, APictureTheServerRefusesDoesNotStopTheSignIn) {
    startServer();
    loadConfiguration();
    openSignIn();
    agree();
    tapNamed("signIn");
    platformSignsIn("Odd Picture", "odd@example.org", "ftp://not-a-web-picture");
    ASSERT_TRUE(pumpUntil([&] { return shown<MainScene>() != nullptr; }));
    EXPECT_EQ(ME->szName, "Odd Picture");
    // The refused address is not kept on the user, unlike the https one in the test above, yet the
    // main scene is still reached.
    EXPECT_EQ(ME->szImageUrl, "");
}

TEST_F(LoginTest, ARefusedSignInStopsTheIndicatorAndShowsTheServersMessage) {
    startServer();
    loadConfiguration();
    openSignIn();
    agree();
    tapNamed("signIn");
    // The proof is set by hand rather than through platformSignsIn, which would fetch one the
    // server accepts.
    setSignInProof("1.2.forged");
    BridgeCallbacks::googlePlusLoginSuccess("Mallory", "m@example.org", "");
    ASSERT_TRUE(pumpUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    // The same name, email and proof are sent straight to the server to learn its own wording, so
    // the expected text is not written out here. In the query %40 is "@" and %2e is a dot.
    lxtest::Json refusal = lxtest::parse(
        lxtest::get(server->port(), "/NewUser?n=Mallory&e=m%40example%2eorg&proof=1%2e2%2eforged"));
    ASSERT_TRUE(refusal.refused());
    EXPECT_EQ(alert()->getMessage(), refusal.str("msg"));
    EXPECT_NE(shown<GoogleLoginScene>(), nullptr) << "the player stays and can choose again";
    EXPECT_TRUE(g_szClientKey.empty());
}

TEST_F(LoginTest, AnUnreachableServerIsAskedFiveMoreTimesWithGrowingPausesThenAnAlert) {
    // Nothing listens on port 1.
    g_mApi["NewUser"] = {"http://127.0.0.1:1/NewUser"};
    openSignIn();
    agree();
    tapNamed("signIn");
    // The capture starts before the callback so that the first request is counted too; the loop's
    // numbers depend on it.
    engine::LogCapture log;
    BridgeCallbacks::googlePlusLoginSuccess("Nobody Home", "n@example.org", "");
    LoginManager* manager = LoginManager::getInstance();
    const std::string sent = "http url : http://127.0.0.1:1/NewUser?";
    // Each repeat goes once its pause (frame time) has passed since the failure was seen.
    for (int repeat = 1; repeat <= LoginManager::MAX_NEWUSER_RETRIES; ++repeat) {
        // When the retry counter reaches n, n requests have gone out: the first one and n - 1
        // repeats. For n = 1 the log holds one line, and a second appears once the pause is over.
        ASSERT_TRUE(pumpUntil([&] { return manager->getRetries() == repeat; })) << repeat;
        EXPECT_TRUE(manager->isWaitingToRetry());
        EXPECT_EQ(countLines(log, sent), repeat);
        double failedAt = app->director()->getRunningTime();
        // The limit of 60 is real time, while the pause runs in frame time. A 16 second pause is
        // 960 frames, which take about two seconds of sleeping plus the work of the frames.
        ASSERT_TRUE(pumpUntil([&] { return countLines(log, sent) == repeat + 1; }, 60)) << repeat;
        double waited = app->director()->getRunningTime() - failedAt;
        // Both times are read on frame boundaries, so a difference of up to two frames, about
        // 0.033 s, is accepted.
        EXPECT_NEAR(waited, LoginManager::retryPause(repeat), 2.0 / 60) << repeat;
        EXPECT_NE(ActivityIndicator::me, nullptr) << "still signing in";
    }
    ASSERT_TRUE(pumpUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->getMessage(), LoginManager::kUnreachableText);
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    EXPECT_FALSE(manager->isWaitingToRetry());
    // Twenty seconds of frame time outlasts the longest pause, 16 seconds, so a repeat still
    // waiting on such a pause would show up in the count.
    pumpFor(20);
    EXPECT_EQ(countLines(log, sent), 1 + LoginManager::MAX_NEWUSER_RETRIES) << "no request after giving up";
    const float pauses[] = {1, 2, 4, 8, 16};
    // retryPause counts repeats from 1 and doubles each time: repeat 1 waits 1 second and repeat 5
    // waits 16, 31 seconds in all.
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(LoginManager::retryPause(i + 1), pauses[i]);
}

TEST_F(LoginTest, AFailedAutomaticSignInOnTheLoadingSceneLeadsToTheSignInScene) {
    startServer();
    loadConfiguration();
    // The loading scene waits at its configuration step meanwhile.
    DesktopPlatform::setConfigUrl("http://127.0.0.1:1/client/ggs");
    app->director()->runWithScene(LoadingScene::createScene());
    app->step();
    ASSERT_EQ(SCENEID, SCENE_LOADING);
    setSignInProof("");
    BridgeCallbacks::googlePlusLoginSuccess("No Proof", "np@example.org", "");
    ASSERT_TRUE(pumpUntil([&] { return alert() != nullptr; }));
    app->advance(1.0f);
    // The move to the sign-in scene is expected after the player's tap on OK, so the alert is
    // answered through its real button.
    tapNode(alert()->getOkButton());
    ASSERT_TRUE(pumpUntil([&] { return shown<GoogleLoginScene>() != nullptr; }));
}

}  // namespace
