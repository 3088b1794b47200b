// The main scene against a local server with the clock placed at the seconds that matter: the
// schedule texts and the play button's three states, the one board download at 140, the
// automatic start with and without lives, the profile panel (league, progress, tagline, guest),
// the photo request, the buttons' rules, sign-out, the back key, and the way into the game.
#include <gtest/gtest.h>

#include "MainFixture.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/MenuItem.h"
#include "game/GameBoardManager.h"
#include "game/Gem.h"
#include "net/ServerApi.h"
#include "scenes/GameScene.h"
#include "scenes/GoogleLoginScene.h"
#include "ui/SocialSprite.h"
#include "ui/StatusView.h"

using maintest::MainFixture;

namespace {

const char* const kOutOfLives = "Oops! You are out of lives. Please wait for them to refill or purchase now!";

class MainSceneTest : public MainFixture {
protected:
    // The flag is a function static, so it outlives the fixture object that gtest builds anew for
    // each test: the animations are loaded once per test process, before the first scene is
    // opened.
    void SetUp() override {
        static bool animations = false;
        if (!animations) {
            loadAnimation();
            animations = true;
        }
    }
    // The play-button state shown: visible and enabled agree, and exactly one is shown.
    int shownState(MainScene* scene) {
        // The position in the array is compared with nMenuState and returned as the state, so the
        // buttons have to stand in the order of the MENU_ values. With no button shown the result
        // is -1 and the count check fails; with several, the last one is returned.
        int shown = -1, count = 0;
        engine::MenuItem* items[] = {scene->btnPlay, scene->btnAuto, scene->btnWait};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i]->isVisible(), items[i]->isEnabled()) << i;
            if (items[i]->isVisible()) {
                shown = i;
                ++count;
            }
        }
        EXPECT_EQ(count, 1);
        EXPECT_EQ(shown, scene->nMenuState);
        return shown;
    }
    // Turns the engine's upward y into design pixels from the top edge. The node's own position is
    // used without asking its parent, so the result holds only for nodes whose parent's origin
    // lies at the screen's origin. On a screen DESIGN_HEIGHT high the factor is 1, and a node 450
    // below the top gives 450.
    float designY(engine::Node* node) const {
        return (app->visibleSize().height - node->getPositionY()) * DESIGN_HEIGHT / app->visibleSize().height;
    }
};

TEST_F(MainSceneTest, TheScheduleTextAndButtonChangeAtTheirSeconds) {
    struct Case {
        int second;
        const char* text;
        int state;
    };
    // Two countdowns meet here. Up to and including 110 the text counts to 110 (110 - 26 = 84),
    // from 111 on it counts to 145 (145 - 111 = 34). The seconds on both sides of each change are
    // listed, so a limit shifted by one fails.
    const Case cases[] = {
        {26, "Game in progress: jump in! (84)", MENU_JUMP_IN},
        {110, "Game in progress: jump in! (0)", MENU_JUMP_IN},
        {111, "Next game in 34 seconds", MENU_WAIT},
        {139, "Next game in 6 seconds", MENU_WAIT},
        {140, "Downloading Game Board!", MENU_WAIT},
        {145, "Next game in 0 seconds", MENU_WAIT},
    };
    // The scene opens in the waiting part of the cycle, where 145 - 120 gives the 25 seconds
    // expected before a tick has run.
    setCycleSecond(120);
    MainScene* scene = openMain();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(progress(scene), "Next game in 25 seconds") << "shown at once, before the first tick";
    for (const Case& c : cases) {
        at(c.second);
        EXPECT_EQ(progress(scene), c.text) << c.second;
        EXPECT_EQ(shownState(scene), c.state) << c.second;
    }
}

TEST_F(MainSceneTest, SecondOneFortyStartsExactlyOneBoardDownload) {
    setCycleSecond(130);
    MainScene* scene = openMain();
    at(139);
    // At 139 no request may have gone out. This count makes the single request seen below belong
    // to 140 or later.
    EXPECT_EQ(requestsTo("/GetGame"), 0u);
    at(140);
    at(141);
    at(142);
    // The download ends on a later frame, so frames are pumped until the board manager reports the
    // board as loaded. The ticks at 141 and 142 ran before that, so a start repeated on each tick
    // past 140 would raise the count above one.
    ASSERT_TRUE(pumpUntil([] { return GameBoardManager::getInstance()->bLoaded; }));
    EXPECT_EQ(requestsTo("/GetGame"), 1u);
    EXPECT_EQ(progress(scene), "Next game in 3 seconds");
    // The next cycle asks again, also when a late frame skipped 140 itself.
    at(50);
    // No frame falls on 140 in this cycle. The download must therefore hang on the second having
    // been reached or passed, and the tick that starts it shows the download text in place of the
    // 2 seconds left.
    at(143);
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("/GetGame") == 2; }));
    EXPECT_EQ(progress(scene), "Downloading Game Board!");
}

TEST_F(MainSceneTest, WaitArmsTheAutomaticStartWhichOpensTheShopAtTwentySix) {
    setCycleSecond(115);
    MainScene* scene = openMain();
    // The tap only arms bAutoStart. Button and text follow from the flag on the next tick, which
    // is why the state is checked both before and after at(116).
    tapNode(scene->btnWait);
    EXPECT_TRUE(scene->bAutoStart);
    EXPECT_EQ(shownState(scene), MENU_WAIT) << "the button changes with the next tick";
    at(116);
    EXPECT_EQ(shownState(scene), MENU_AUTO);
    // The armed start changes the wording but keeps the countdown to 145: 145 - 116 = 29.
    EXPECT_EQ(progress(scene), "Auto start in 29 seconds");
    // The auto button changes nothing: the start stays armed.
    tapNode(scene->btnAuto);
    EXPECT_TRUE(scene->bAutoStart);
    EXPECT_EQ(ShopPopup::instance, nullptr);
    // The shop opens on the tick at 26, the second at which the running game can be joined. Firing
    // also clears the flag, so one tap on the wait button gives one start.
    at(26);
    ASSERT_NE(ShopPopup::instance, nullptr);
    EXPECT_EQ(ShopPopup::instance->eType, SHOP_POWERUP);
    EXPECT_FALSE(scene->bAutoStart);
    EXPECT_EQ(shownState(scene), MENU_AUTO) << "the starting tick leaves the buttons as they were";
}

TEST_F(MainSceneTest, WithoutLivesTheAutomaticStartOpensNothingAndPlayShowsNext) {
    setLives(0);
    setCycleSecond(115);
    MainScene* scene = openMain();
    // Checked once the scene is open, so that a failure further down speaks of the automatic start
    // and not of the lives it was given.
    ASSERT_EQ(ME->nLife, 0);
    tapNode(scene->btnWait);
    at(116);
    at(26);
    EXPECT_EQ(ShopPopup::instance, nullptr);
    EXPECT_TRUE(alerts().empty());
    // The armed start is used up even though nothing opened. If the flag stayed set, the tick at
    // 27 would not bring the play button back.
    EXPECT_FALSE(scene->bAutoStart);
    at(27);
    EXPECT_EQ(shownState(scene), MENU_JUMP_IN);
    // The normal schedule is back one tick later: 110 - 27 = 83.
    EXPECT_EQ(progress(scene), "Game in progress: jump in! (83)");
}

TEST_F(MainSceneTest, PlayOpensTheShopAndGoOpensTheGame) {
    MainScene* scene = openMain();
    ASSERT_EQ(shownState(scene), MENU_JUMP_IN);
    tapNode(scene->btnPlay);
    ASSERT_NE(ShopPopup::instance, nullptr);
    EXPECT_TRUE(alerts().empty());
    // The popup is still moving when it appears; its button is pressed only after the movement has
    // ended.
    settle();
    ASSERT_TRUE(pressShopGoButton());
    // Gives the change to the game scene time to finish. Until then the main scene and its status
    // bars could still be there, and the check for the missing life view below would fail.
    app->advance(0.6f, 0.05f);
    app->step(2);
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
    EXPECT_EQ(ME->nLife, 4);
    EXPECT_EQ(StatusView::getLifeView(), nullptr) << "the main scene's bars went with it";
}

TEST_F(MainSceneTest, WithoutALifePlayShowsTheOutOfLivesAlert) {
    setLives(0);
    MainScene* scene = openMain();
    tapNode(scene->btnPlay);
    EXPECT_EQ(ShopPopup::instance, nullptr);
    // An assertion that ends the test, because the following lines index the first alert.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), kOutOfLives);
    // Without a cancel button the alert can only be acknowledged; it offers no choice.
    EXPECT_EQ(alerts()[0]->getCancelButton(), nullptr);
}

TEST_F(MainSceneTest, ShowsTheThreeBarsWithThePlayersAmountsAndTheRefill) {
    ME->nGold = 12;
    ME->nGem = 3400;
    // The refill is dated 10 seconds back and one life is missing from the five. Both are set
    // before the scene opens, so its bars are built from them.
    engine::KeyValueStore::shared().setString("LIFE_TIME_Player1", std::to_string(now() - 10));
    ME->nLife = 4;
    MainScene* scene = openMain();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SCENEID, SCENE_MAIN);
    EXPECT_EQ(CURRENT_LAYER, scene);
    ASSERT_TRUE(StatusView::getGoldView() && StatusView::getGemView() && StatusView::getLifeView());
    EXPECT_EQ(StatusView::getGoldView()->getAmountLabel()->getString(), "12");
    EXPECT_EQ(StatusView::getGemView()->getAmountLabel()->getString(), "3400");
    EXPECT_EQ(StatusView::getLifeView()->getAmountLabel()->getString(), "4/5");
    EXPECT_FALSE(StatusView::getLifeView()->isReadOnly());
    // The wall clock and the frames are moved separately: the first changes the time left, the
    // second lets the label refresh. 10 + 1 seconds have then passed of the five minutes a life
    // takes, so 300 - 11 = 289 seconds remain, shown as 04:49.
    app->advanceWallClock(1);
    app->advance(1.0f, 0.25f);
    EXPECT_EQ(StatusView::getLifeView()->getTimeLabel()->getString(), "04:49");
}

TEST_F(MainSceneTest, ALeagueMovesTheWelcomeAndThePanelFiftyPixelsUp) {
    struct Case {
        int league;
        bool view;
        float welcome, panel;
        const char* name;
    };
    // With a league shown both positions lose 50: 450 becomes 400 and 618 becomes 568. The values
    // 9 and -2 lie outside the table at either end and must look like 0, with no view, title or
    // shift.
    const Case cases[] = {
        {0, false, 450, 618, ""},        {3, true, 400, 568, "Gold"},
        {5, true, 400, 568, "Platinum"}, {9, false, 450, 618, ""},  // not a league of the table
        {-2, false, 450, 618, ""},
    };
    for (const Case& c : cases) {
        ME->nLeague = c.league;
        MainScene* scene = openMain();
        ASSERT_NE(scene, nullptr);
        EXPECT_NEAR(designY(app->findByName("welcome")), c.welcome, 0.5f) << c.league;
        EXPECT_NEAR(designY(scene->getProfilePanel()), c.panel, 0.5f) << c.league;
        EXPECT_EQ(scene->getLeagueView() != nullptr, c.view) << c.league;
        // The title is looked for by its text in the whole tree, so the check does not depend on
        // which node holds it.
        bool titled = app->find([](engine::Node* n) {
            auto* l = dynamic_cast<engine::Label*>(n);
            return l && l->getString() == "ASSIGNED GAME LEAGUE";
        }) != nullptr;
        EXPECT_EQ(titled, c.view) << c.league;
        if (c.view) {
            bool named = false;
            // Each label child overwrites the result, so the last label among the children has to
            // be the one with the league's name.
            for (engine::Node* child : scene->getLeagueView()->getChildren())
                if (auto* l = dynamic_cast<engine::Label*>(child)) named = l->getString() == c.name;
            EXPECT_TRUE(named) << c.league;
        }
        // An empty scene takes over before the next case opens. Otherwise the searches by name and
        // text could find nodes of the previous case.
        app->director()->replaceScene(engine::Scene::create());
        app->step(2);
    }
}

TEST_F(MainSceneTest, TheProgressBarShowsTheShareOfTheLevel) {
    const int xp = LEVELINFO[ME->nLevel].xp;
    struct Case {
        int score;
        const char* text;
        float share;
    };
    // The score is measured against the xp of the player's level. A score of three times that
    // amount stops at 100% and a negative one at 0%, so neither the text nor the fill leaves the
    // bar.
    const Case cases[] = {{xp / 2, "50%", 0.5f}, {0, "0%", 0}, {xp * 3, "100%", 1}, {-5, "0%", 0}};
    for (const Case& c : cases) {
        ME->nScore = c.score;
        MainScene* scene = openMain();
        EXPECT_EQ(scene->getPercentLabel()->getString(), c.text) << c.score;
        engine::Sprite* fill = scene->getProgressFill();
        ASSERT_NE(fill, nullptr);
        // The fill is cut to a share of its texture's width, half of it at 50%, with one pixel
        // allowed for rounding. The sprite has to exist at 0% too, only with no width.
        EXPECT_NEAR(fill->getContentSize().width, fill->getTexture()->getPixelsWide() * c.share, 1)
            << c.score;
        app->director()->replaceScene(engine::Scene::create());
        app->step(2);
    }
}

TEST_F(MainSceneTest, AnEmptyTaglineInvitesAndATapOpensTheEditor) {
    MainScene* opened = nullptr;
    // The hook stands in for the editor and records which scene asked for it, so the tap can be
    // checked without opening an editor.
    MainScene::openTaglineEditor = [&](MainScene* scene) { opened = scene; };
    MainScene* scene = openMain();
    ASSERT_NE(scene->lblTagline, nullptr);
    EXPECT_EQ(scene->lblTagline->getString(), "Tagline not set, tap HERE to set it!");
    EXPECT_EQ(scene->getSwitchUserButton(), nullptr);
    app->tap(engine::Vec2(10, 10));  // away from the tagline
    app->step();
    EXPECT_EQ(opened, nullptr);
    tapNode(scene->lblTagline);
    EXPECT_EQ(opened, scene);
    scene->updateTagline("gems before breakfast");
    EXPECT_EQ(scene->lblTagline->getString(), "gems before breakfast");
}

TEST_F(MainSceneTest, AGuestHasTheSwitchButtonNoTaglineAndNoServerRequest) {
    ME->bGuest = true;
    bool opened = false;
    MainScene::openTaglineEditor = [&](MainScene*) { opened = true; };
    MainScene* scene = openMain();
    EXPECT_EQ(scene->lblTagline, nullptr);
    ASSERT_NE(scene->getSwitchUserButton(), nullptr);
    // A guest has no tagline label to tap, so the tap goes to the panel that would hold it.
    tapNode(scene->getProfilePanel());
    EXPECT_FALSE(opened);
    // A few frames run first, so that a request sent shortly after opening would have had time to
    // show in the count.
    app->advance(0.3f, 0.1f);
    EXPECT_EQ(requestsTo("/GetLeaderboardExtras"), 0u);
}

TEST_F(MainSceneTest, GuestsAreRefusedTheLeaderboardStatisticsAndFriends) {
    int opened = 0;
    // The comma expression counts the call and then returns a scene. Only statistics and friends
    // are counted this way; for the leaderboard the alert alone shows the refusal.
    MainScene::createStatisticScene = [&] { return ++opened, engine::Scene::create(); };
    MainScene::createFriendScene = [&] { return ++opened, engine::Scene::create(); };
    ME->bGuest = true;
    for (int tag : {MAIN_LEADERBOARD, MAIN_STATISTIC, MAIN_FRIENDS}) {
        MainScene* scene = openMain();
        tapNode(scene->getButton(tag));
        ASSERT_EQ(alerts().size(), 1u) << tag;
        EXPECT_EQ(alerts()[0]->getMessage(), "Disabled for guest mode!");
        EXPECT_EQ(alerts()[0]->getCancelButton(), nullptr);
        // Leaving the scene takes its alert along, so each round starts with none and can expect
        // exactly one.
        app->director()->replaceScene(engine::Scene::create());
        app->step(2);
    }
    EXPECT_EQ(opened, 0);
}

TEST_F(MainSceneTest, AScreenButtonSlidesItsScreenInAndTheBarLeadsBack) {
    engine::Scene* friends = nullptr;
    MainScene::createFriendScene = [&] { return friends = engine::Scene::create(); };
    // Set to another destination first, so that finding BACK_MAIN after the tap proves that the
    // button wrote it.
    NavigateView::eBack = BACK_MAIN_SETTING;
    MainScene* scene = openMain();
    tapNode(scene->getButton(MAIN_FRIENDS));
    ASSERT_NE(friends, nullptr);
    EXPECT_EQ(NavigateView::eBack, BACK_MAIN);
    // Longer than the 0.5 s slide, so the new scene is the running one and no transition stands in
    // its place.
    app->advance(0.7f, 0.05f);
    EXPECT_EQ(app->director()->getRunningScene(), friends);
    // Not installed: the button only clicks.
    scene = openMain();
    tapNode(scene->getButton(MAIN_SETTING));
    app->advance(0.7f, 0.05f);
    EXPECT_EQ(app->findByType<MainScene>(), scene);
}

TEST_F(MainSceneTest, SignOutForgetsTheKeyAndOpensTheSignInScreen) {
    // The switch button exists only for guests, so the test needs a guest to reach sign-out.
    ME->bGuest = true;
    engine::KeyValueStore::shared().setString("ClientKey", "0123abcd");
    MainScene* scene = openMain();
    tapNode(scene->getSwitchUserButton());
    // Read before any further frame runs: the key is forgotten by the tap itself and not at the
    // end of the slide.
    EXPECT_EQ(engine::KeyValueStore::shared().getString("ClientKey", "unset"), "");
    app->advance(0.7f, 0.05f);
    EXPECT_NE(app->findByType<GoogleLoginScene>(), nullptr);
    EXPECT_EQ(app->findByType<MainScene>(), nullptr);
}

TEST_F(MainSceneTest, TheProfilePhotoComesFromTheAddressTheServerGives) {
    // One of the game's own pictures serves as the photo. Its width of 80 pixels is what
    // identifies the downloaded texture at the end.
    const std::string png = assetBytes("Images/MainMenu/sprAssign3.png");
    ASSERT_FALSE(png.empty());
    server.handle("/photo.png", [&](const testsupport::TestHttpRequest&) {
        testsupport::TestHttpReply reply;
        reply.body = png;
        reply.contentType = "image/png";
        return reply;
    });
    // The reply is put together at run time because the photo's address belongs to this run's
    // local server.
    server.reply("/GetLeaderboardExtras", 200,
                 R"({"s":"OK","t":"","url":")" + server.url("/photo.png") + R"(","cc":"DE"})");
    ME->szName = "Zoë & co";
    MainScene* scene = openMain();
    // Both conditions are needed: the pending count is also zero before the download starts, and
    // the server counts the request before the picture has arrived.
    ASSERT_TRUE(
        pumpUntil([&] { return requestsTo("/photo.png") == 1 && scene->sprPhoto->pendingDownloads() == 0; }));
    app->step(2);
    const auto requests = server.requests();
    // The name holds a letter outside ASCII and an ampersand, so an unescaped query would differ.
    // The expected text comes from htmlEscapedString as well, so this shows that the escape is
    // applied, not what it produces.
    EXPECT_EQ(requests.front().query, "n=" + htmlEscapedString("Zoë & co"));
    EXPECT_EQ(ME->szImageUrl, server.url("/photo.png"));
    ASSERT_NE(scene->sprPhoto->getTexture(), nullptr);
    EXPECT_EQ(scene->sprPhoto->getTexture()->getPixelsWide(), 80) << "the downloaded picture";
}

TEST_F(MainSceneTest, APhotoAddressArrivingAfterTheSceneWasLeftIsIgnored) {
    server.reply("/GetLeaderboardExtras", 200, R"({"s":"OK","url":"http://127.0.0.1:1/x.png"})", 300);
    openMain();
    app->director()->replaceScene(engine::Scene::create());
    app->step(2);
    // The empty scene sets no id of its own, so the global is moved on by hand to say that another
    // screen is showing.
    SCENEID = SCENE_RESULT;
    // Makes sure the request really went out. Without it an untouched address would prove nothing.
    ASSERT_TRUE(server.waitForRequests(1, 2000));
    app->advance(0.5f, 0.05f);
    // The server answers in real time, which advancing the app's frames does not pass. The sleep
    // outlasts the 300 given with the reply, and the frames after it let the late answer reach the
    // main thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    app->advance(0.2f, 0.05f);
    EXPECT_EQ(ME->szImageUrl, "");
}

TEST_F(MainSceneTest, TheBackKeyClosesTheShopElseAsksBeforeQuitting) {
    MainScene* scene = openMain();
    tapNode(scene->btnPlay);
    ASSERT_NE(ShopPopup::instance, nullptr);
    settle();
    app->pressBack();
    settle();
    EXPECT_EQ(ShopPopup::instance, nullptr);
    // One press of back does one thing: closing the shop must not bring up the quit question as
    // well.
    EXPECT_TRUE(alerts().empty());
    app->pressBack();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), "Would you like to quit game now?");
    app->pressBack();  // closes the alert only
    EXPECT_TRUE(alerts().empty());
    EXPECT_FALSE(app->director()->isEnded());
    // The previous press dismissed the question without quitting, so it has to be raised once more
    // before its OK button can end the director.
    app->pressBack();
    settle();
    tapNode(alerts()[0]->getOkButton());
    app->step();
    EXPECT_TRUE(app->director()->isEnded());
}

}  // namespace
