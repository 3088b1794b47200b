// `lustrax --start NAME`: every screen of the table opens by its name, with the server's
// configuration in when a server answers and without it when none does.
#include "SignInFixture.h"
#include "popups/ShopPopup.h"
#include "popups/settings/GameSettingsPopup.h"
#include "scenes/FriendScene.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/HtmlViewScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "scenes/ResultScene.h"
#include "scenes/StartScreens.h"
#include "scenes/StatisticScene.h"
#include "scenes/TutorialScene.h"
#include "scenes/menus/MenuScreens.h"

namespace {

using namespace signintest;

// Walks the whole start-screen table twice, once against a running server and once with an address
// where nothing listens, and opens each entry in a fresh app. The test looks the entry up by name,
// starts it, then steps the app until opened() finds that screen's own layer or marker on stage.
// The server starts once, before both passes, and the app is rebuilt for each entry so that one
// screen cannot be mistaken for the one before it.
class StartScreensTest : public SignInFixture {
protected:
    // The screen's own layer is on stage.
    bool opened(const std::string& name) {
        if (name == "loading") return shown<LoadingScene>() != nullptr;
        if (name == "login") return shown<GoogleLoginScene>() != nullptr;
        // "main", "shop" and "settings" all run MainScene, so the shop popup's absence or presence
        // tells the first two apart.
        if (name == "main") return shown<MainScene>() != nullptr && !ShopPopup::instance;
        if (name == "shop")
            return shown<MainScene>() != nullptr && ShopPopup::instance &&
                   ShopPopup::instance->eType == SHOP_POWERUP;
        if (name == "result") return shown<ResultScene>() != nullptr;
        if (name == "game") return app->findByName("DirectStart") != nullptr;
        if (name == "friends") return shown<FriendScene>() != nullptr;
        if (name == "statistics") return shown<StatisticScene>() != nullptr;
        if (name == "settings")
            return shown<MainScene>() != nullptr && app->findByType<GameSettingsPopup>() != nullptr;
        if (name == "menu") return shown<MainSettingScene>() != nullptr;
        if (name == "help") return shown<HelpScene>() != nullptr;
        if (name == "learn") return shown<LearnScene>() != nullptr;
        if (name == "support") return shown<SupportScene>() != nullptr;
        if (name == "feedback") return shown<FeedbackScene>() != nullptr;
        if (name == "connect") return shown<ConnectScene>() != nullptr;
        if (name == "legal") return shown<LegalScene>() != nullptr;
        if (name == "help-page") return shown<HtmlViewScene>() != nullptr;
        if (name == "tutorial") return shown<TutorialScene>() != nullptr;
        // A name without a branch here counts as not opened, so a new table entry fails after the
        // wait until it gets its own line above.
        return false;
    }
};

TEST_F(StartScreensTest, EveryScreenOpensByItsNameWithOrWithoutAServer) {
    ASSERT_EQ(findStartScreen("nowhere"), nullptr);
    startServer();
    for (bool serverUp : {true, false}) {
        for (const StartScreen& screen : startScreens()) {
            SCOPED_TRACE(std::string(screen.name) + (serverUp ? " with a server" : " without one"));
            open(640, 1136);
            std::string url = serverUp ? configUrl() : "http://127.0.0.1:1/client/ggs";
            DesktopPlatform::setConfigUrl(url);
            // Compares addresses, not contents: the lookup must return this very entry, which two
            // entries sharing a name could not both pass.
            EXPECT_EQ(findStartScreen(screen.name), &screen);
            EXPECT_NE(startScreenList().find(screen.name), std::string::npos);
            openStartScreen(screen, url);
            ASSERT_TRUE(pumpUntil([&] { return opened(screen.name); }));
            if (screen.needsServer) {
                // With no server the operation must be missing, which also shows that the pass
                // with a server left no addresses behind.
                EXPECT_EQ(!getApi("NewUser").empty(), serverUp) << "the configuration";
            }
        }
    }
}

}  // namespace
