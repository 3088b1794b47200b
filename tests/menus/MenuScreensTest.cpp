// The settings and help screens: where the main settings buttons sit, what every button of the
// seven screens does (another screen, a help page with its back destination, a page the Java
// part opens), where back leads from each, the what's-new alert, the guest rule and the
// learn-to-play screen's scrolling column.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/base/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "popups/settings/GameSettingsPopup.h"
#include "scenes/MainScene.h"

using menutest::MenuFixture;

namespace {

using SceneMaker = engine::Scene* (*)();
using IsScreen = bool (*)(engine::Node*);

// Opens menu screens, presses their buttons or back, and looks at which layer, static page state
// or log line results. Two tests are tables: a row holds a function that makes the screen and,
// where a screen should follow, an instance of isA that recognises it, so one loop covers many
// screens in one app. Calls to the Java part are seen only through the log, which is why those
// tests capture it before pressing. The node passed to isA may be null; the cast then gives null
// and the answer is false.
template <class T>
bool isA(engine::Node* node) {
    return dynamic_cast<T*>(node) != nullptr;
}

class MenuScreensTest : public MenuFixture {
protected:
    // Takes the scene maker as a value, so table rows can supply it. The first call starts the
    // director and later ones replace the running scene, which lets a loop reuse one app. The step
    // comes before the lookup so that the new scene is the one found; callers check the result for
    // null.
    MenuScreen* openScene(SceneMaker make) {
        engine::Director* director = app->director();
        if (director->getRunningScene())
            director->replaceScene(make());
        else
            director->runWithScene(make());
        app->step();
        return shown<MenuScreen>();
    }
};

TEST_F(MenuScreensTest, TheMainSettingsButtonsStandInAColumnFromTheTop) {
    MenuScreen* screen = open<MainSettingScene>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(SCENEID, SCENE_MAIN_SETTING);
    // Centres from the top button down, 192 apart: 893, 701, 509, 317, 125. Tags start at 1, hence
    // the tag - 1 index, and y grows upwards, so the highest value belongs to tag 1.
    const float heights[] = {893, 701, 509, 317, 125};
    for (int tag = 1; tag <= 5; ++tag) {
        engine::MenuItem* button = screen->getButton(tag);
        ASSERT_NE(button, nullptr) << tag;
        EXPECT_FLOAT_EQ(worldCentre(button).y, heights[tag - 1]) << tag;
        EXPECT_FLOAT_EQ(worldCentre(button).x, 320) << tag;
    }
}

TEST_F(MenuScreensTest, EveryButtonLeadsWhereItsRowSays) {
    // A row fills exactly one of next, page and java, and the loop tests them in that order. The
    // back value counts only together with a page and is 0 elsewhere.
    struct Case {
        SceneMaker screen;
        int tag;
        IsScreen next;     // the screen it opens, or null
        const char* page;  // the help page it opens, or null
        int back;          // the page's back destination
        const char* java;  // the Java method it calls, or null
    };
    // Tags 2 and 4 of the main settings are left out because they open an alert and a popup, which
    // have tests of their own below. The learn screen's tags go from 4 to 6, as they do in the
    // scrolling test.
    const Case cases[] = {
        {MainSettingScene::createScene, 1, nullptr, nullptr, 0, "upgrade"},
        {MainSettingScene::createScene, 3, nullptr, nullptr, 0, "googleCommunity"},
        {MainSettingScene::createScene, 5, isA<HelpScene>, nullptr, 0, nullptr},
        {HelpScene::createScene, 1, isA<LearnScene>, nullptr, 0, nullptr},
        {HelpScene::createScene, 2, isA<SupportScene>, nullptr, 0, nullptr},
        {HelpScene::createScene, 3, isA<FeedbackScene>, nullptr, 0, nullptr},
        {HelpScene::createScene, 4, isA<ConnectScene>, nullptr, 0, nullptr},
        {HelpScene::createScene, 5, isA<LegalScene>, nullptr, 0, nullptr},
        {LearnScene::createScene, 1, nullptr, nullptr, 0, "watchYoutube"},
        {LearnScene::createScene, 2, nullptr, "Html/help_Learn_Leaderboards.html", BACK_LEARN, nullptr},
        {LearnScene::createScene, 3, nullptr, "Html/help_Learn_Taglines.html", BACK_LEARN, nullptr},
        {LearnScene::createScene, 4, nullptr, "Html/help_Learn_Ratings.html", BACK_LEARN, nullptr},
        {LearnScene::createScene, 6, nullptr, "Html/help_Learn_Tips.html", BACK_LEARN, nullptr},
        {SupportScene::createScene, 1, nullptr, "Html/help_Support_Leaderboards.html", BACK_SUPPORT, nullptr},
        {SupportScene::createScene, 2, nullptr, "Html/help_Support_Bonus.html", BACK_SUPPORT, nullptr},
        {SupportScene::createScene, 3, nullptr, "Html/help_Support_Uninstall.html", BACK_SUPPORT, nullptr},
        {SupportScene::createScene, 4, nullptr, nullptr, 0, "googleCommunity"},
        {FeedbackScene::createScene, 1, nullptr, "Html/help_Feedback_Offline.html", BACK_FEEDBACK, nullptr},
        {FeedbackScene::createScene, 2, nullptr, "Html/help_Feedback_Languages.html", BACK_FEEDBACK, nullptr},
        {FeedbackScene::createScene, 3, nullptr, "Html/help_Feedback_MoreTime.html", BACK_FEEDBACK, nullptr},
        {FeedbackScene::createScene, 4, nullptr, "Html/help_Feedback_LetterBug.html", BACK_FEEDBACK, nullptr},
        {ConnectScene::createScene, 1, nullptr, nullptr, 0, "facebookPage"},
        {ConnectScene::createScene, 2, nullptr, nullptr, 0, "googleCommunity"},
        {ConnectScene::createScene, 3, nullptr, nullptr, 0, "appInvite"},
        {LegalScene::createScene, 1, nullptr, "Html/help_Legal_Permissions.html", BACK_LEGAL, nullptr},
        {LegalScene::createScene, 2, nullptr, "Html/help_Legal_TOS.html", BACK_LEGAL, nullptr},
        {LegalScene::createScene, 3, nullptr, "Html/help_Legal_Privacy.html", BACK_LEGAL, nullptr},
    };
    for (const Case& c : cases) {
        // Each row opens its screen afresh, since the press of the row before may have moved on to
        // another one.
        MenuScreen* screen = openScene(c.screen);
        ASSERT_NE(screen, nullptr);
        // typeid on the dereferenced pointer names the concrete screen rather than MenuScreen. The
        // text is built before the press, which may replace that screen.
        const std::string what = std::string(typeid(*screen).name()) + " tag " + std::to_string(c.tag);
        // The URL is static; without clearing it, a page left by an earlier row could pass for the
        // one expected now.
        HtmlViewScene::szURL.clear();
        // A capture per row keeps earlier calls out: googleCommunity is expected in three rows,
        // and a line from the first must not satisfy the others.
        engine::LogCapture log;
        press(screen->getButton(c.tag));
        if (c.next) {
            EXPECT_TRUE(c.next(shownLayer())) << what;
        } else if (c.page) {
            EXPECT_NE(shown<HtmlViewScene>(), nullptr) << what;
            EXPECT_EQ(HtmlViewScene::szURL, c.page) << what;
            EXPECT_EQ(HtmlViewScene::eBack, c.back) << what;
            // The back destination is held in two statics, the viewer's and the navigation bar's,
            // and both have to agree with the row.
            EXPECT_EQ(NavigateView::eBack, c.back) << what;
        } else {
            // This branch needs java to be set, because it is joined into the text looked for:
            // "upgrade" gives "jni:upgrade have.".
            EXPECT_TRUE(log.contains(std::string("jni:") + c.java + " have.")) << what;
            // Compares pointers, so a new screen of the same type would fail as well.
            EXPECT_EQ(shownLayer(), screen) << what << ": the screen stays";
        }
    }
}

TEST_F(MenuScreensTest, BackLeadsOneStepUpTheMenus) {
    struct Case {
        SceneMaker screen;
        IsScreen back;
    };
    // Only the main settings lead back to the main scene; the help screen returns to the main
    // settings, and its five subpages return to the help screen.
    const Case cases[] = {
        {MainSettingScene::createScene, isA<MainScene>}, {HelpScene::createScene, isA<MainSettingScene>},
        {LearnScene::createScene, isA<HelpScene>},       {SupportScene::createScene, isA<HelpScene>},
        {FeedbackScene::createScene, isA<HelpScene>},    {ConnectScene::createScene, isA<HelpScene>},
        {LegalScene::createScene, isA<HelpScene>},
    };
    for (const Case& c : cases) {
        MenuScreen* screen = openScene(c.screen);
        ASSERT_NE(screen, nullptr);
        // Uses the back action in place of a button, so the destination must come from the screen
        // being shown.
        pressBack();
        EXPECT_TRUE(c.back(shownLayer())) << typeid(*screen).name();
    }
}

TEST_F(MenuScreensTest, WhatsNewShowsTwoLeftAlignedLinesThatOkCloses) {
    MenuScreen* screen = open<MainSettingScene>();
    press(screen->getButton(2));
    auto alerts = app->findAllByType<AlertView>();
    ASSERT_EQ(alerts.size(), 1u);
    // The four leading spaces of both lines are part of the message, so the text has to match them
    // exactly.
    EXPECT_EQ(alerts[0]->getMessage(), "    Version 1.3\n    -Leaderboards added.");
    // With no cancel button, OK is the only button the test has for closing the alert, and the
    // screen below must still be the same object afterwards.
    EXPECT_EQ(alerts[0]->getCancelButton(), nullptr);
    EXPECT_EQ(alerts[0]->getMessageLabel()->getHorizontalAlignment(), engine::TextHAlignment::Left);
    press(alerts[0]->getOkButton());
    EXPECT_TRUE(app->findAllByType<AlertView>().empty());
    EXPECT_EQ(shownLayer(), screen);
}

TEST_F(MenuScreensTest, AGuestGetsNoCommunityPage) {
    // Set before the screen is opened, so the guest state already holds both while it is built and
    // when its button is pressed.
    ME->bGuest = true;
    MenuScreen* screen = open<MainSettingScene>();
    engine::LogCapture log;
    press(screen->getButton(3));
    auto alerts = app->findAllByType<AlertView>();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->getMessage(), "Disabled for guest mode!");
    // Checked before the connect screen is used, while the capture holds only what the settings
    // screen has logged.
    EXPECT_FALSE(log.contains("googleCommunity"));
    // The other outside links are open to guests.
    MenuScreen* connect = openScene(ConnectScene::createScene);
    // Tag 1 opens the Facebook page, the same kind of outside call that the settings screen's
    // community button makes for a player who is not a guest.
    press(connect->getButton(1));
    EXPECT_TRUE(log.contains("jni:facebookPage have."));
}

TEST_F(MenuScreensTest, TheSettingsButtonOpensTheGameSettings) {
    MenuScreen* screen = open<MainSettingScene>();
    press(screen->getButton(4));
    EXPECT_NE(app->findByType<GameSettingsPopup>(), nullptr);
    EXPECT_EQ(shownLayer(), screen);
}

TEST_F(MenuScreensTest, TheMainScenesSettingsButtonOpensTheMainSettings) {
    // The main scene reaches the settings through a static maker rather than a fixed call, so it
    // has to be set before it can be called on the next line.
    ASSERT_TRUE(MainScene::createSettingScene);
    app->director()->runWithScene(MainScene::createSettingScene());
    app->step();
    EXPECT_NE(shown<MainSettingScene>(), nullptr);
}

TEST_F(MenuScreensTest, LearnToPlayScrollsItsColumnBelowTheBar) {
    MenuScreen* screen = open<LearnScene>();
    engine::ScrollView* view = app->findByType<engine::ScrollView>();
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->getViewSize().height, 1024);
    // From the first button to the last, 192 design pixels apart, the first 240 from the top.
    const int tags[] = {1, 2, 3, 4, 6};
    for (int i = 0; i < 5; ++i) {
        engine::MenuItem* button = screen->getButton(tags[i]);
        ASSERT_NE(button, nullptr);
        // The expected distances from the top are 240, 432, 624, 816 and 1008; the last is 240 +
        // 192 * 4. A small tolerance is allowed for positions worked out through the scrolling
        // view.
        EXPECT_NEAR(designY(button), 240 + 192 * i, 0.01) << tags[i];
    }
}

}  // namespace
