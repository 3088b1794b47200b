// The home screen (the start scene): its bars and refill countdown, the schedule line, play into
// the pre-game shop and on into the game, the out-of-lives alert (also when the score scene finds
// no life for the next game) and the back key's quit alert.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "engine/director/Director.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "scenes/ScoreScene.h"
#include "scenes/StartScene.h"
#include "ui/AlertView.h"
#include "ui/StatusView.h"

using shoptest::ShopFixture;

namespace {

// Plays the home and score scenes on the fixture's app and checks where a tap or the back key
// leads: shop, game, alert or quit. Each test prepares the player, and where the refill matters
// its stored time mark, before a scene is made. After that the app must be stepped or advanced,
// because scene changes and label updates happen in its frames. The wall clock and the cycle
// second are moved separately from frame time, which keeps the expected countdown texts exact.
const char* const kOutOfLives = "Oops! You are out of lives. Please wait for them to refill or purchase now!";

class HomeSceneTest : public ::testing::Test, public ShopFixture {
protected:
    void SetUp() override {
        static bool animations = false;
        // The flag is static, so the animations are loaded once per process and not for every
        // test.
        if (!animations) {
            loadAnimation();
            animations = true;
        }
    }
    StartScene* openHome(bool outOfLives = false) {
        app->director()->runWithScene(StartScene::createScene(outOfLives));
        // The scene is looked up only after a frame has run.
        app->step();
        return app->findByType<StartScene>();
    }
    std::string amount(StatusView* view) { return view->getAmountLabel()->getString(); }
    // The cast is unchecked: the home screen must be open, with a label named "progress" on it.
    std::string progress() { return static_cast<engine::Label*>(app->findByName("progress"))->getString(); }
    std::vector<AlertView*> alerts() const { return app->findAllByType<AlertView>(); }
};

TEST_F(HomeSceneTest, ShowsTheThreeBarsWithThePlayersAmounts) {
    ME->nGold = 12;
    ME->nGem = 3400;
    ME->nLife = 4;
    // Puts the start of the current refill 10 s into the past.
    engine::KeyValueStore::shared().setString("LIFE_TIME_Player1", std::to_string(now() - 10));
    StartScene* home = openHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(SCENEID, SCENE_MAIN);
    EXPECT_EQ(CURRENT_LAYER, home);
    ASSERT_TRUE(StatusView::getGoldView() && StatusView::getGemView() && StatusView::getLifeView());
    EXPECT_EQ(amount(StatusView::getGoldView()), "12");
    EXPECT_EQ(amount(StatusView::getGemView()), "3400");
    EXPECT_EQ(amount(StatusView::getLifeView()), "4/5");
    EXPECT_FALSE(StatusView::getGoldView()->isReadOnly());
    // The refill counts down on the home screen.
    app->advanceWallClock(1);
    app->advance(1.0f, 0.25f);
    // The mark is 10 s old and the wall clock moved 1 s, so 11 of 300 s are gone; the 289 left
    // read 04:49. The second of frame time only refreshes the label.
    EXPECT_EQ(StatusView::getLifeView()->getTimeLabel()->getString(), "04:49");
}

TEST_F(HomeSceneTest, TheScheduleLineFollowsTheCycle) {
    openHome();
    EXPECT_EQ(progress(), "Game in progress: jump in! (60)");
    setCycleSecond(120);
    app->advance(1.0f, 0.25f);
    // The count runs towards cycle second 145, as 120 + 25 shows. At 140, below, the last 5
    // seconds show the download text instead of a number.
    EXPECT_EQ(progress(), "Next game in 25 seconds");
    setCycleSecond(140);
    app->advance(1.0f, 0.25f);
    EXPECT_EQ(progress(), "Downloading Game Board!");
}

TEST_F(HomeSceneTest, PlayOpensTheShopAndGoOpensTheGame) {
    ME->nLife = 5;
    openHome();
    tapNode(app->findByName("play"));
    ASSERT_NE(ShopPopup::instance, nullptr);
    EXPECT_EQ(ShopPopup::instance->eType, SHOP_POWERUP);
    EXPECT_TRUE(alerts().empty());
    // The shop gets 0.8 s to open before its button is pressed.
    app->advance(0.8f, 0.05f);
    ASSERT_TRUE(pressShopGoButton());
    app->advance(0.6f, 0.05f);
    app->step(2);
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
    EXPECT_EQ(ME->nLife, 4);
    // The static pointer must be null again, or later code would reach a view that no longer
    // exists.
    EXPECT_EQ(StatusView::getLifeView(), nullptr) << "the home screen's bars went with it";
}

TEST_F(HomeSceneTest, WithoutALifePlayShowsTheOutOfLivesAlert) {
    ME->nLife = 0;
    // A mark only 10 s old means no life is due yet; an old one could refill a life on opening.
    // The assertion after openHome() confirms the count is still 0.
    engine::KeyValueStore::shared().setString("LIFE_TIME_Player1", std::to_string(now() - 10));
    openHome();
    ASSERT_EQ(ME->nLife, 0);
    tapNode(app->findByName("play"));
    EXPECT_EQ(ShopPopup::instance, nullptr);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), kOutOfLives);
    // There is nothing to decline here, so the alert offers no cancel button.
    EXPECT_EQ(alerts()[0]->getCancelButton(), nullptr);
}

TEST_F(HomeSceneTest, TheScoreSceneWithoutALifeLeadsHomeToTheAlert) {
    ME->nLife = 0;
    engine::KeyValueStore::shared().setString("LIFE_TIME_Player1", std::to_string(now() - 10));
    app->director()->runWithScene(ScoreScene::createScene());
    app->step();
    static_cast<ScoreScene*>(app->findByType<ScoreScene>())->startNextGame();
    // Covers the change of scenes; the score scene must be gone afterwards.
    app->advance(0.7f, 0.05f);
    EXPECT_EQ(app->findByType<ScoreScene>(), nullptr);
    ASSERT_NE(app->findByType<StartScene>(), nullptr);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), kOutOfLives);
    // The alert must hang on the home scene, as one attached to the score scene would have
    // vanished with it.
    EXPECT_EQ(alerts()[0]->getParent(), app->findByType<StartScene>());
}

TEST_F(HomeSceneTest, TheScoreSceneTakesALifeForTheNextGame) {
    ME->nLife = 5;
    app->director()->runWithScene(ScoreScene::createScene());
    app->step();
    app->findByType<ScoreScene>()->startNextGame();
    app->step(2);
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
    EXPECT_EQ(ME->nLife, 4);
    // The stored count must follow the one in memory. The mark is the present time because going
    // from 5 to 4 lives starts a new refill.
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_life_Player1"), 4);
    EXPECT_EQ(engine::KeyValueStore::shared().getString("LIFE_TIME_Player1"), std::to_string(now()));
}

TEST_F(HomeSceneTest, TheBackKeyAsksBeforeQuitting) {
    openHome();
    app->pressBack();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), "Would you like to quit game now?");
    // A second press closes the alert only.
    app->pressBack();
    // The back key closes an open alert before it asks anything, so a double press does not quit.
    EXPECT_TRUE(alerts().empty());
    EXPECT_FALSE(app->director()->isEnded());
    app->pressBack();
    ASSERT_EQ(alerts().size(), 1u);
    // The new alert settles first, so that the tap reaches its button.
    settle();
    tapNode(alerts()[0]->getOkButton());
    // The director is checked after one more frame, which lets the quit take effect.
    app->step();
    EXPECT_TRUE(app->director()->isEnded());
}

}  // namespace
