// Launch without a bridge or a window: the start-up sequence reaches the first scene headless;
// background and foreground only stop and restart the frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "AssetFixture.h"
#include "app/AppDelegate.h"
#include "app/GameState.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/SpriteFrame.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "game/Gem.h"
#include "popups/ShopPopup.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"

namespace {

// Start-up fills process-wide tables and replaces the search paths: each launch test starts
// from empty tables on a fresh store and puts the paths back afterwards.
class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = engine::FileUtils::searchPaths();
        LEVELINFO.clear();
        g_nSuperCube.clear();
        g_bMusic = g_bEffect = g_bLifeNotification = true;
    }
    void TearDown() override {
        engine::FontCache::clear();
        engine::FileUtils::setSearchPaths(savedPaths_);
        LEVELINFO.clear();
        g_nSuperCube.clear();
    }
    apptest::FreshStore store_;
    std::vector<std::string> savedPaths_;
};

class Launch : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        apptest::writeGemPictures(store_.folder().path());
        store_.folder().write("Data/supercube.csv", "0,1,2,3,4,0,1,2\n4,3,2,1,0,4,3,2\n");
        store_.folder().write("Data/levelling.xml",
                              "<database><levels><level xp=\"100\" bonus=\"5\" gold=\"1\" life=\"1\"/>"
                              "<level xp=\"200\" bonus=\"5\" gold=\"1\" life=\"1\"/></levels></database>");
        engine::FileUtils::setSearchPaths({store_.folder().path()});
        SCENEID = 0;
        CURRENT_LAYER = nullptr;
    }
};

TEST_F(Launch, ReachesTheFirstSceneWithTablesAndPlayerLoaded) {
    engine::HeadlessApp app(640, 1136);
    engine::LogCapture log;
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    app.step(2);

    ASSERT_NE(app.director()->getRunningScene(), nullptr);
    EXPECT_NE(app.findByType<LoadingScene>(), nullptr);
    EXPECT_DOUBLE_EQ(app.director()->getAnimationInterval(), 1.0 / 60);

    // The steps in their order.
    auto lines = log.lines();
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const char* order[] = {"Load Game Info....", "Loading Animations....", "Loading Datas....",
                           "XML Parse Success!", "Loading Datas finished...."};
    for (size_t i = 0; i < std::size(order); ++i) {
        ASSERT_LT(at(order[i]), static_cast<long>(lines.size())) << order[i];
        if (i > 0) {
            EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i];
        }
    }

    EXPECT_EQ(LEVELINFO.size(), 2u);
    EXPECT_EQ(g_nSuperCube.size(), 2u);
    EXPECT_EQ(vPurchaseItem.size(), 4u);
    ASSERT_NE(texGem[COLOR_PINK], nullptr);
    ASSERT_NE(ME, nullptr);
    EXPECT_EQ(ME->nLife, 1);  // defaults only: the stored values are read at sign-in
    EXPECT_TRUE(ME->bFirstPlaying);
    EXPECT_TRUE(engine::KeyValueStore::shared().getBool("FIRSTLOADING", false));
    EXPECT_EQ(SCENEID, SCENE_LOADING) << "the first scene is the loading scene";
}

TEST_F(Launch, BackgroundAndForegroundOnlyStopAndRestartTheLoop) {
    engine::HeadlessApp app(640, 1136);
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    app.step();
    ME->szName = "Somebody";

    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(app.director()->isAnimating());
    double before = app.director()->getRunningTime();
    app.step(10);
    EXPECT_EQ(app.director()->getRunningTime(), before);
    delegate.applicationWillEnterForeground();
    EXPECT_TRUE(app.director()->isAnimating());
    app.step(10);
    EXPECT_GT(app.director()->getRunningTime(), before);

    auto& store = engine::KeyValueStore::shared();
    EXPECT_FALSE(store.has("cnt_gold_Somebody"));
    EXPECT_FALSE(store.has("IS_FIRSTPLAYING"));
    EXPECT_TRUE(g_bMusic);
}

TEST_F(Launch, ALaterLaunchKeepsTheSwitchesThePlayerChose) {
    {
        engine::HeadlessApp app(640, 1136);
        AppDelegate().applicationDidFinishLaunching();
        app.step();
    }
    g_bMusic = false;
    saveGameInfo();
    g_bMusic = true;
    LEVELINFO.clear();
    g_nSuperCube.clear();

    engine::HeadlessApp app(640, 1136);
    AppDelegate().applicationDidFinishLaunching();
    app.step();
    EXPECT_FALSE(g_bMusic);
    EXPECT_TRUE(g_bEffect);
    EXPECT_TRUE(g_bLifeNotification);
}

}  // namespace

namespace {

// The launch on the generated asset pack itself (not on pictures made by the tests): every file
// that start-up and the first scene name must be there and decode, and the tables they fill must
// have the shape the game relies on.
class LaunchOnAssets : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        ASSERT_NE(assets, nullptr) << "LUSTRAX_ASSET_DIR names the generated asset folder";
        engine::FileUtils::setSearchPaths({assets});
    }
};

TEST_F(LaunchOnAssets, LoadsEveryPictureTheTablesAndThePlayerRecord) {
    engine::HeadlessApp app(1080, 1920);
    engine::LogCapture log;
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    // The logo's slices and name (3.5 s) have all been made.
    app.advance(4.0f);
    ASSERT_NE(app.findByType<LoadingScene>(), nullptr);

    // Nothing that start-up or the first scene reads is missing or undecodable.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
    }
    EXPECT_TRUE(log.contains("XML Parse Success!"));
    for (int color = 0; color < GEM_COLOR_COUNT; ++color) {
        EXPECT_NE(texGem[color], nullptr) << color;
        EXPECT_NE(texDisableGem[color], nullptr) << color;
    }
    engine::Animation* animations[] = {g_frmGemExplosion,  g_frmGemBombExplosion, g_frmGemFireModeExplosion,
                                       g_frmSpawning,      g_frmFireBall,         g_frmPlasma,
                                       g_frmHorizontaFire, g_frmVerticalFire};
    for (engine::Animation* animation : animations) {
        ASSERT_NE(animation, nullptr);
        for (const auto& frame : animation->getFrames()) ASSERT_NE(frame->getTexture(), nullptr);
    }

    // Super-cube rows are whole boards of 7 columns, each cell a gem colour.
    ASSERT_FALSE(g_nSuperCube.empty());
    EXPECT_EQ(g_nSuperCube.size() % BOARD_COLS, 0u);
    for (const auto& row : g_nSuperCube) {
        ASSERT_EQ(row.size(), 8u);
        for (int cell : row) EXPECT_TRUE(cell >= 0 && cell < GEM_COLOR_COUNT) << cell;
    }
    // Every level costs something, or the level rules would never move on.
    ASSERT_GE(LEVELINFO.size(), 2u);
    for (const LevelInfo& row : LEVELINFO) EXPECT_GT(row.xp, 0);

    // The player record of a new guest on this device, and a huge total score that stays
    // inside the level table.
    ME->szName = "Guest";
    ME->readGameData();
    EXPECT_EQ(ME->nGold, 10);
    EXPECT_EQ(ME->nGem, 2000);
    EXPECT_EQ(ME->nLife, 5);
    EXPECT_EQ(ME->nPowerup[POWERUP_COLOR], 1);
    ME->nScore = 2000000000;
    ME->calculateLevel();
    EXPECT_EQ(ME->nLevel, static_cast<int>(LEVELINFO.size()) - 1);
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_level_Guest", -1), ME->nLevel);

    // The first scene on the real pictures: the logo and the bar's frame on black.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(app.renderToPng("app_loading_scene_1080x1920.png"));
    ASSERT_TRUE(app.renderPixels(width, height, rgba));
    size_t lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] + rgba[i + 1] + rgba[i + 2] >= 8;
    EXPECT_GT(lit, rgba.size() / 4 / 20) << "the logo pictures are missing";
}

}  // namespace

namespace {

// The main scene's PLAY button opens the pre-game shop.
TEST_F(LaunchOnAssets, PlayOnTheMainSceneOpensThePreGameShop) {
    engine::HeadlessApp app(640, 1136);
    app.setWallClock(1767261600 + 50);  // a game is open: the play button shows
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    app.director()->replaceScene(MainScene::createScene());
    app.step(2);
    ASSERT_NE(app.findByType<MainScene>(), nullptr);
    engine::Node* play = app.findByName("Play");
    ASSERT_NE(play, nullptr);

    // A tap beside the button does nothing; a tap on it opens the powerup shop.
    app.tap(engine::Vec2(10, 600));
    app.step(2);
    EXPECT_EQ(ShopPopup::instance, nullptr);
    app.tap(play->getParent()->convertToWorldSpace(play->getPosition()));
    app.step(2);
    ASSERT_NE(ShopPopup::instance, nullptr);
    EXPECT_EQ(ShopPopup::instance->eType, SHOP_POWERUP);
    ShopPopup::instance->onCancel(false);
}

}  // namespace
