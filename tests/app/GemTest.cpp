// The gem: textures and animations, status transitions, type rules, slides and explosions,
// on the headless director.
#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "game/Gem.h"
#include "ui/WidgetFactory.h"

namespace {

// Drives gems on a headless 640 x 1136 app and checks their picture, status, position and running
// actions as simulated time advances. The fixture writes the pictures, points the search path at
// them, loads the shared animations and textures, and lays out posGem before a test creates a gem.
// Gems and their explosion effects are children of the same layer, which is how the tests tell
// effects apart and see them disappear. Time moves only through the app's step and advance calls,
// so the checks sit just before and just after each expected duration.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Gives an empty string for a null sprite or one without a texture, so a missing picture fails the
// comparison instead of crashing the test.
std::string shownFile(engine::Sprite* sprite) {
    return sprite && sprite->getTexture() ? sprite->getTexture()->getPath() : "";
}

class GemFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = engine::FileUtils::searchPaths();
        apptest::writeGemPictures(folder_.path());
        // The path must be set before loadAnimation, which looks the pictures up through it.
        engine::FileUtils::setSearchPaths({folder_.path()});
        app_ = std::make_unique<engine::HeadlessApp>(640, 1136);
        loadAnimation();
        scene_ = engine::Scene::create();
        layer_ = engine::Layer::create();
        scene_->addChild(layer_);
        app_->director()->runWithScene(scene_);
        app_->step();
        // The drop ends at these positions, so they must exist before the first gem does. Cell (3,
        // 0) lies at (310, 200) and cell (2, 5) at (240, 550).
        for (int x = 0; x < BOARD_COLS; ++x)
            for (int y = 0; y < BOARD_ROWS; ++y)
                posGem[x][y] = engine::Vec2(100.0f + 70 * x, 200.0f + 70 * y);
    }
    void TearDown() override {
        // The app goes first, while the search paths it was started with still apply. scene_ and
        // layer_ must not be used after this.
        app_.reset();
        engine::FileUtils::setSearchPaths(savedPaths_);
    }

    // Returns a touchable gem at rest in STATUS_NORMAL, with z-order 1. Tests that look at the
    // drop itself call createGem directly instead.
    Gem* gemAt(int x, int y, GemColor color) {
        Gem* gem = Gem::createGem(layer_, x, y, color, true, 1);
        app_->advance(0.2f);  // lets the drop finish
        return gem;
    }
    // Counts the layer's children that are not gems, which in these tests are the explosion
    // effects.
    size_t effectCount() const {
        size_t n = 0;
        for (engine::Node* child : layer_->getChildren())
            if (!dynamic_cast<Gem*>(child)) ++n;
        return n;
    }

    apptest::TempFolder folder_;
    std::vector<std::string> savedPaths_;
    std::unique_ptr<engine::HeadlessApp> app_;
    engine::Scene* scene_ = nullptr;
    engine::Layer* layer_ = nullptr;
};

TEST_F(GemFixture, LoadAnimationBuildsTheFramesDelaysAndTextures) {
    struct Expect {
        engine::Animation* animation;
        std::vector<std::string> files;
        float delay;
    };
    // Expands the pattern once per number in the given order and keeps repeats. The horizontal
    // fire thus has eight frames from five pictures, running up to 4 and back to 1 so that a loop
    // joins smoothly at 0.
    auto files = [](const char* pattern, std::vector<int> numbers) {
        std::vector<std::string> out;
        for (int n : numbers) out.push_back(apptest::numbered(pattern, n));
        return out;
    };
    const Expect expected[] = {
        {g_frmGemExplosion,
         files("Images/Game/Effect/gem_explosion_normal%d.png", {1, 2, 3, 4, 5, 6, 7, 8, 9}), 0.05f},
        {g_frmGemBombExplosion,
         files("Images/Game/Effect/bomb_explosion%d.png", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 0.05f},
        {g_frmGemFireModeExplosion,
         files("Images/Game/Effect/gem_explosion_firemode%d.png", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         0.05f},
        {g_frmSpawning, files("Images/Game/Effect/diamond_spawning%d.png", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
         0.05f},
        {g_frmFireBall, files("Images/Game/Gem/diamond_fireball%d.png", {1, 2, 3, 4, 5, 6, 7, 8}), 0.1f},
        {g_frmPlasma, files("Images/Game/Gem/plasmadiamond%d.png", {1, 2, 3, 4, 5, 6, 7, 8}), 0.1f},
        {g_frmHorizontaFire, files("Images/Game/Effect/horizontal_fire_%d.png", {0, 1, 2, 3, 4, 3, 2, 1}),
         0.2f},
        {g_frmVerticalFire, files("Images/Game/Effect/vertical_fire_%d.png", {0, 1, 2, 1}), 0.2f},
    };
    for (const Expect& e : expected) {
        ASSERT_NE(e.animation, nullptr);
        // Must stop the test on a mismatch, because the loop below indexes the frames by the
        // expected count.
        ASSERT_EQ(e.animation->getFrameCount(), e.files.size()) << e.files[0];
        EXPECT_FLOAT_EQ(e.animation->getDelayPerUnit(), e.delay) << e.files[0];
        for (size_t i = 0; i < e.files.size(); ++i)
            EXPECT_TRUE(endsWith(e.animation->getFrames()[i]->getTexture()->getPath(), e.files[i]))
                << e.files[i] << " vs " << e.animation->getFrames()[i]->getTexture()->getPath();
    }
    for (int c = 0; c < 5; ++c) {
        std::string name = apptest::kColorNames[c];
        ASSERT_NE(texGem[c], nullptr);
        ASSERT_NE(texDisableGem[c], nullptr);
        EXPECT_TRUE(endsWith(texGem[c]->getPath(), "Images/Game/Gem/gem_" + name + ".png"));
        EXPECT_TRUE(endsWith(texDisableGem[c]->getPath(), "Images/Game/Gem/gem_" + name + "_disable.png"));
    }
}

TEST_F(GemFixture, LoadAnimationLogsItsStartAndToleratesMissingFiles) {
    engine::FileUtils::setSearchPaths({folder_.path() + "/nothing-here"});
    engine::LogCapture log;
    // SetUp has already loaded everything once, so the null texture below also shows that a second
    // load overwrites the old entries.
    loadAnimation();
    EXPECT_EQ(log.lines().front(), "Loading Animations....");
    EXPECT_EQ(g_frmPlasma->getFrameCount(), 0u);
    EXPECT_EQ(texGem[0], nullptr);
    // A gem without its picture is an empty sprite that still moves and explodes.
    Gem* gem = Gem::createGem(layer_, 1, 1, COLOR_RED, true, 1);
    app_->advance(0.2f);
    EXPECT_EQ(gem->getStatus(), STATUS_NORMAL);
    gem->explode(EXPLODE_NORMAL, true);
    EXPECT_EQ(gem->getStatus(), STATUS_EXPLODED);
}

TEST_F(GemFixture, NewGemDropsFromDesignY200IntoItsCellIn0_1s) {
    Gem* gem = Gem::createGem(layer_, 3, 0, COLOR_BLUE, true, 1);
    EXPECT_EQ(gem->getParent(), layer_);
    EXPECT_EQ(gem->getLocalZOrder(), 1);
    EXPECT_FLOAT_EQ(gem->getPositionX(), posGem[3][0].x);
    EXPECT_FLOAT_EQ(gem->getPositionY(), getY(200));
    EXPECT_EQ(gem->getStatus(), STATUS_MOVING);
    EXPECT_TRUE(gem->isTouchable());
    EXPECT_EQ(gem->getMatrixPos(), Matrix(3, 0));
    EXPECT_FLOAT_EQ(gem->getScale(), 1.0f);
    EXPECT_TRUE(endsWith(shownFile(gem), "gem_blue.png"));

    // Half of the 0.1 s drop has passed, so the gem is still above its cell. The next step brings
    // the total to 0.11 s, just past the end.
    app_->advance(0.05f);
    EXPECT_EQ(gem->getStatus(), STATUS_MOVING);
    EXPECT_GT(gem->getPositionY(), posGem[3][0].y);
    app_->advance(0.06f);
    EXPECT_EQ(gem->getStatus(), STATUS_NORMAL);
    EXPECT_FLOAT_EQ(gem->getPositionX(), posGem[3][0].x);
    EXPECT_FLOAT_EQ(gem->getPositionY(), posGem[3][0].y);
    // The finished slide must release its action, or the gem would go on holding one that no
    // longer runs.
    EXPECT_EQ(gem->pMoveAction.get(), nullptr);
}

TEST_F(GemFixture, ASecondSlideReplacesTheFirst) {
    Gem* gem = Gem::createGem(layer_, 2, 5, COLOR_RED, true, 1);
    app_->advance(0.05f);
    // The new cell has to be set first, because moveToMyPos heads for the cell the gem holds when
    // it is called.
    gem->setMatrixPos(2, 1);
    gem->moveToMyPos();
    // Two slides running together would both set the position, so the old one must be stopped and
    // not merely forgotten.
    EXPECT_EQ(gem->getNumberOfRunningActions(), 1u);
    app_->advance(0.06f);  // the first slide would have ended here
    EXPECT_EQ(gem->getStatus(), STATUS_MOVING);
    // The second slide is now 0.11 s old; at the previous check it was 0.06 s old, although 0.11 s
    // had passed since the gem was created.
    app_->advance(0.05f);
    EXPECT_EQ(gem->getStatus(), STATUS_NORMAL);
    EXPECT_FLOAT_EQ(gem->getPositionY(), posGem[2][1].y);
}

// A gem's type can leave TYPE_NORMAL once. After that setType returns false and changes nothing
// until convertToNormal clears the type and the powerup and sets the new colour.
TEST_F(GemFixture, SetTypeRefusesSpecialAndPowerupGemsUntilConvertedToNormal) {
    Gem* gem = gemAt(0, 0, COLOR_GREEN);
    ASSERT_TRUE(gem->setType(TYPE_POWERUP));
    gem->setPowerUp(POWERUP_BOMB);
    EXPECT_FALSE(gem->setType(TYPE_SPECIAL));
    EXPECT_EQ(gem->getType(), TYPE_POWERUP);
    EXPECT_TRUE(endsWith(shownFile(gem), "Images/Game/Gem/bomb_green.png"));

    gem->changeColor(COLOR_RED);  // refused for a powerup gem
    EXPECT_EQ(gem->getGemColor(), COLOR_GREEN);
    EXPECT_TRUE(endsWith(shownFile(gem), "bomb_green.png"));

    gem->convertToNormal(COLOR_YELLOW);
    EXPECT_EQ(gem->getType(), TYPE_NORMAL);
    EXPECT_EQ(gem->getPowerUp(), POWERUP_NONE);
    EXPECT_EQ(gem->getGemColor(), COLOR_YELLOW);
    EXPECT_TRUE(endsWith(shownFile(gem), "gem_yellow.png"));
    EXPECT_TRUE(gem->setType(TYPE_SPECIAL));
}

TEST_F(GemFixture, PowerupPicturesNameThePowerupThenTheColour) {
    Gem* yellow = gemAt(1, 0, COLOR_YELLOW);
    yellow->setType(TYPE_POWERUP);
    yellow->setPowerUp(POWERUP_SORT);
    EXPECT_TRUE(endsWith(shownFile(yellow), "Images/Game/Gem/sort_yellow.png"));
    Gem* pink = gemAt(2, 0, COLOR_PINK);
    // No setType call comes before this one: setPowerUp picks the picture from powerup and colour
    // even so.
    pink->setPowerUp(POWERUP_BLACKHOLE);
    EXPECT_TRUE(endsWith(shownFile(pink), "Images/Game/Gem/blackHole_pink.png"));
}

TEST_F(GemFixture, SpecialGemAnimatesForeverAndConvertToNormalStopsIt) {
    Gem* gem = gemAt(4, 4, COLOR_PINK);
    ASSERT_TRUE(gem->setType(TYPE_SPECIAL));
    gem->setSpecial(SPECIAL_PLASMA);
    EXPECT_EQ(gem->getSpeical(), SPECIAL_PLASMA);
    EXPECT_TRUE(endsWith(shownFile(gem), "plasmadiamond1.png"));
    // At 0.1 s a frame, 0.25 s falls within the third picture.
    app_->advance(0.25f);
    EXPECT_TRUE(endsWith(shownFile(gem), "plasmadiamond3.png"));
    // The eight frames take 0.8 s, so by now the animation has wrapped round more than twice and
    // must still be the single running action.
    app_->advance(2.0f);
    EXPECT_EQ(gem->getNumberOfRunningActions(), 1u);

    gem->changeColor(COLOR_BLUE);  // refused for a special gem
    EXPECT_EQ(gem->getGemColor(), COLOR_PINK);

    // Hides the gem first, so the conversion also has to bring back visibility and normal status.
    gem->disableGem(true);
    gem->convertToNormal(COLOR_BLUE);
    EXPECT_EQ(gem->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(gem->getType(), TYPE_NORMAL);
    EXPECT_EQ(gem->getSpeical(), SPECIAL_NONE);
    EXPECT_EQ(gem->getStatus(), STATUS_NORMAL);
    EXPECT_TRUE(gem->isVisible());
    EXPECT_TRUE(endsWith(shownFile(gem), "gem_blue.png"));
    EXPECT_EQ(gem->getMatrixPos(), Matrix(4, 4));
    // An animation that had survived the conversion would have replaced the blue picture by now.
    app_->advance(0.5f);
    EXPECT_TRUE(endsWith(shownFile(gem), "gem_blue.png"));
}

TEST_F(GemFixture, DisableFeedbackShowsGreyFor0_5sThenTheColour) {
    Gem* gem = gemAt(0, 3, COLOR_RED);
    gem->disableGem(false);
    EXPECT_EQ(gem->getStatus(), STATUS_DISABLED);
    EXPECT_TRUE(gem->isTouchable());
    EXPECT_TRUE(endsWith(shownFile(gem), "gem_red_disable.png"));
    // The feedback lasts 0.5 s: the checks fall at 0.45 s, still grey, and at 0.55 s, coloured
    // again.
    app_->advance(0.45f);
    EXPECT_EQ(gem->getStatus(), STATUS_DISABLED);
    app_->advance(0.1f);
    EXPECT_EQ(gem->getStatus(), STATUS_NORMAL);
    EXPECT_TRUE(endsWith(shownFile(gem), "gem_red.png"));
}

// Passing true hides the gem and blocks touches, and no timer restores it: 1 s is twice the length
// of the visible feedback.
TEST_F(GemFixture, HiddenDisableStaysForGood) {
    Gem* gem = gemAt(0, 3, COLOR_RED);
    gem->disableGem(true);
    app_->advance(1.0f);
    EXPECT_EQ(gem->getStatus(), STATUS_DISABLED);
    EXPECT_FALSE(gem->isVisible());
    EXPECT_FALSE(gem->isTouchable());
}

TEST_F(GemFixture, ExplodeWithoutEffectHidesAndMarksOnly) {
    Gem* gem = gemAt(5, 2, COLOR_BLUE);
    size_t before = effectCount();
    // Without the effect nothing is added to the layer, but status, visibility and touch change at
    // once.
    gem->explode(EXPLODE_BOMB, false);
    EXPECT_EQ(effectCount(), before);
    EXPECT_EQ(gem->getStatus(), STATUS_EXPLODED);
    EXPECT_FALSE(gem->isVisible());
    EXPECT_FALSE(gem->isTouchable());
    EXPECT_EQ(gem->getParent(), layer_);  // stays until the column collapses
}

TEST_F(GemFixture, ExplodeWithEffectPlaysOnceAtTheGemAndRemovesItself) {
    Gem* gem = gemAt(5, 2, COLOR_BLUE);
    gem->explode(EXPLODE_NORMAL, true);
    ASSERT_EQ(effectCount(), 1u);
    engine::Sprite* effect = nullptr;
    // The count above guarantees a single child that is not a gem, so the loop cannot pick the
    // wrong one.
    for (engine::Node* child : layer_->getChildren())
        if (!dynamic_cast<Gem*>(child)) effect = dynamic_cast<engine::Sprite*>(child);
    ASSERT_NE(effect, nullptr);
    // Effects sit at z-order 10, above the gems at 1.
    EXPECT_EQ(effect->getLocalZOrder(), 10);
    EXPECT_EQ(effect->getPosition(), gem->getPosition());
    EXPECT_FLOAT_EQ(effect->getScale(), getFitScale());
    EXPECT_TRUE(endsWith(shownFile(effect), "gem_explosion_normal1.png"));
    // The effect lasts 9 x 0.05 = 0.45 s, so it is present at 0.3 s and gone at 0.6 s.
    app_->advance(0.3f);
    EXPECT_EQ(effectCount(), 1u);
    app_->advance(0.3f);  // 9 frames of 0.05 s
    EXPECT_EQ(effectCount(), 0u);
}

TEST_F(GemFixture, ExplodeEndsAPendingFeedbackAndSlide) {
    // No time passes after creation, so the drop is still running when the feedback starts and
    // explode has both to cancel.
    Gem* gem = Gem::createGem(layer_, 1, 1, COLOR_GREEN, true, 1);
    gem->disableGem(false);
    gem->explode(EXPLODE_FIRE, false);
    EXPECT_EQ(gem->pMoveAction.get(), nullptr);
    // Outlasts the 0.5 s feedback. Had its timer survived, it would have set the gem back to
    // STATUS_NORMAL.
    app_->advance(1.0f);
    EXPECT_EQ(gem->getStatus(), STATUS_EXPLODED);
    EXPECT_FALSE(gem->isVisible());
    // A slide asked for afterwards starts cleanly (the old one is gone, not dangling).
    gem->moveToMyPos();
    app_->advance(0.2f);
    // A finished slide sets STATUS_NORMAL even on a gem that had exploded.
    EXPECT_EQ(gem->getStatus(), STATUS_NORMAL);
}

TEST_F(GemFixture, GemRemovedWhileItsExplosionPlays) {
    Gem* gem = gemAt(3, 3, COLOR_YELLOW);
    gem->explode(EXPLODE_BOMB, true);
    // The gem pointer must not be used from here on; only the layer is examined.
    gem->removeGem();     // the board let go of it: the gem object is freed here
    app_->advance(1.0f);  // the effect ends on its own; the gem is long gone
    EXPECT_EQ(effectCount(), 0u);
    EXPECT_TRUE(layer_->getChildren().empty());
}

TEST_F(GemFixture, GemsScaleByTheFitFactor) {
    // Reset explicitly, since assigning alone would build the second app while the first was still
    // alive. The old scene and layer belong to the first run, so both are created again.
    app_.reset();
    app_ = std::make_unique<engine::HeadlessApp>(1080, 1920);
    scene_ = engine::Scene::create();
    layer_ = engine::Layer::create();
    scene_->addChild(layer_);
    app_->director()->runWithScene(scene_);
    app_->step();
    Gem* gem = Gem::createGem(layer_, 0, 0, COLOR_BLUE, false, 1);
    // The factor is the width ratio, 1080 / 640 = 1.6875. The height ratio, 1920 / 1136, would be
    // about 1.690.
    EXPECT_FLOAT_EQ(gem->getScale(), 1.6875f);
    EXPECT_FLOAT_EQ(gem->getPositionY(), getY(200));
    EXPECT_FALSE(gem->isTouchable());
}

// These strings become parts of picture file names such as gem_blue.png and blackHole_pink.png, so
// spelling and case matter. Values one past the last colour or powerup must give an empty string
// and not read beyond the names.
TEST(GemNames, StringNamesAndEmptyForAnythingElse) {
    const char* colors[] = {"blue", "red", "yellow", "green", "pink"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Gem::getColorByString(static_cast<GemColor>(c)), colors[c]);
    EXPECT_EQ(Gem::getColorByString(COLOR_NONE), "");
    EXPECT_EQ(Gem::getColorByString(static_cast<GemColor>(5)), "");
    const char* powerups[] = {"bomb", "color", "blackHole", "sort"};
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Gem::getPowerupByString(static_cast<GemPowerUp>(p)), powerups[p]);
    EXPECT_EQ(Gem::getPowerupByString(POWERUP_NONE), "");
    EXPECT_EQ(Gem::getPowerupByString(static_cast<GemPowerUp>(4)), "");
    // A default position is (-1, -1), which is no cell of the board, whose indices start at 0.
    EXPECT_EQ(Matrix(), Matrix(-1, -1));
}

}  // namespace
