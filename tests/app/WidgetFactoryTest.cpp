// The design space arithmetic and the widget factories, on the headless director.
#include <gtest/gtest.h>

#include <cmath>

#include "AssetFixture.h"
#include "app/GameState.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/director/MessageBox.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/Audio.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/LabelAtlas.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ParticleSystem.h"
#include "ui/WidgetFactory.h"

namespace {

// Checks the conversion from the 640 by 1136 design space to the window, and the factory functions
// that build sprites, buttons, labels and particles from short picture names. The conversion tests
// create a headless app per window size, because scales and coordinates follow it. The factory
// tests share a fixture that writes small pictures to its own folder, makes that folder the only
// search path and runs a scene whose layer receives the new nodes. They then read back file names,
// positions, colours and parents; endsWith and fileOf compare the files without the folder in
// front.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Gives the path of the picture a node shows, or an empty string for null, for a node that is no
// sprite and for a sprite without a texture. A wrong node then fails the comparison and doesn't
// crash the test.
std::string fileOf(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    return sprite && sprite->getTexture() ? sprite->getTexture()->getPath() : "";
}

struct SpaceCase {
    float width, height;
    // Mode 0 stretches each axis by its own ratio, 1 uses the width ratio for both, 2 the height
    // ratio, 3 the smaller one (fit), 4 the larger one (fill), and 5 changes nothing.
    float scaleX[6], scaleY[6];  // modes 0..5 applied to a node at scale 1
};

class DesignSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(DesignSpace, ScaleModesAndCoordinates) {
    const SpaceCase& c = GetParam();
    engine::HeadlessApp app(c.width, c.height);
    for (int mode = 0; mode <= 5; ++mode) {
        // A new node for each mode, so no scale is carried over from the mode before.
        engine::Node* node = engine::Node::create();
        setScale(node, mode);
        EXPECT_FLOAT_EQ(node->getScaleX(), c.scaleX[mode]) << "mode " << mode;
        EXPECT_FLOAT_EQ(node->getScaleY(), c.scaleY[mode]) << "mode " << mode;
    }
    // Design y runs down from the top and world y runs up from the bottom, so design 0 is the top
    // edge and 1136 lands on 0.
    EXPECT_EQ(getY(0), c.height);
    EXPECT_EQ(getY(1136), 0.0f);
    EXPECT_EQ(getX(0), 0.0f);
    EXPECT_EQ(getX(640), c.width);
    // The documented precision: x in single precision; y's product in single, the rest double.
    for (int v = 0; v <= 1136; ++v) {
        // Multiplies first and divides after. The comparison below is exact, so dividing first
        // could differ in the last bit and fail.
        float expectX = c.width * float(v) / 640.0f;
        // Kept in a float variable so that the product is rounded to single precision before the
        // division in double.
        float product = c.height * float(v);
        float expectY = float(double(c.height) - double(product) / 1136.0);
        ASSERT_EQ(getX(v), expectX) << v;
        // At height 1920, v = 568 gives 1920 * 568 / 1136 = 960, and so y = 960, the middle of the
        // window.
        ASSERT_EQ(getY(v), expectY) << v;
    }
}

// At 1080x1920 the ratios are 1080 / 640 = 1.6875 and 1920 / 1136, about 1.6901, so fit takes the
// width and fill the height. The last case turns this round, with 1.2 against about 0.901.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DesignSpace,
    ::testing::Values(
        SpaceCase{640, 1136, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        SpaceCase{1080,
                  1920,
                  {1.6875f, 1.6875f, 1920.0f / 1136.0f, 1.6875f, float(1920.0 / 1136.0), 1},
                  {1920.0f / 1136.0f, 1.6875f, 1920.0f / 1136.0f, 1.6875f, float(1920.0 / 1136.0), 1}},
        // Wider than the design: fit takes the height, fill the width.
        SpaceCase{768,
                  1024,
                  {1.2f, 1.2f, 1024.0f / 1136.0f, float(1024.0 / 1136.0), 1.2f, 1},
                  {1024.0f / 1136.0f, 1.2f, 1024.0f / 1136.0f, float(1024.0 / 1136.0), 1.2f, 1}}));

TEST(DesignSpaceOn640, CoordinatesAreTheDesignPixels) {
    engine::HeadlessApp app(640, 1136);
    for (int v : {0, 1, 200, 320, 567, 640}) EXPECT_EQ(getX(v), float(v));
    // One design pixel is one window pixel here and only the direction of y changes: 200 becomes
    // 936.
    for (int v : {0, 1, 200, 568, 1000, 1136}) EXPECT_EQ(getY(v), float(1136 - v));
    EXPECT_EQ(getFitScale(), 1.0f);
}

TEST(DesignSpaceModes, OtherModesLeaveTheScaleAlone) {
    engine::HeadlessApp app(1080, 1920);
    for (int mode : {5, 6, -1, 100}) {
        engine::Node* node = engine::Node::create();
        // Two different values, so a reset to 1 or one scale written to both axes would be
        // noticed.
        node->setScale(0.3f, 0.7f);
        setScale(node, mode);
        EXPECT_FLOAT_EQ(node->getScaleX(), 0.3f) << mode;
        EXPECT_FLOAT_EQ(node->getScaleY(), 0.7f) << mode;
    }
}

TEST(FullPath, JoinsWithOneSlash) {
    // The folder is passed without a slash at its end; the function puts one in.
    EXPECT_EQ(getFullPath("Images/Common", "btnOk.png"), "Images/Common/btnOk.png");
}

// Gives every factory test its own picture folder, a 640 by 1136 app and a running scene with an
// empty layer. At this size all scales are 1, so positions can be compared with the numbers passed
// in.
class Factories : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = engine::FileUtils::searchPaths();
        root_ = folder_.path();
        for (const char* file :
             {"Images/Game/GUI/sprBar.png", "Images/A/B/deep.png", "Images/Common/btnOk.png",
              "Images/Common/btn_play_normal.png", "Images/Common/btn_play_pressed.png",
              "Images/Settings/btn_toggleon.png", "Images/Settings/btn_toggleoff.png",
              "Images/Settings/btn_musicon_normal.png", "Images/Settings/btn_musicon_pressed.png",
              "Images/Settings/btn_musicoff_normal.png", "Images/Settings/btn_musicoff_pressed.png"})
            apptest::writeBox(root_ + "/" + file, 40, 20, {200, 200, 200});
        // Ten cells of 50 by 75, the digit size that the number label test counts on.
        apptest::writeBox(root_ + "/number.png", 500, 75, {255, 255, 255});
        // Replaces the whole list, so pictures from real assets can't make a missing file appear
        // to exist.
        engine::FileUtils::setSearchPaths({root_});
        app_ = std::make_unique<engine::HeadlessApp>(640, 1136);
        scene_ = engine::Scene::create();
        layer_ = engine::Layer::create();
        scene_->addChild(layer_);
        app_->director()->runWithScene(scene_);
        app_->step();
        // Global switches that the sound test changes; they are set before and after each test so
        // that one test can't silence another.
        g_bMusic = g_bEffect = true;
    }
    void TearDown() override {
        // The app goes first, while the fonts and search paths it worked with are still in place.
        // Left to the destructor, it would outlive both.
        app_.reset();
        engine::FontCache::clear();
        engine::FileUtils::setSearchPaths(savedPaths_);
        g_bMusic = g_bEffect = true;
    }
    apptest::TempFolder folder_;
    std::string root_;
    std::vector<std::string> savedPaths_;
    std::unique_ptr<engine::HeadlessApp> app_;
    // Plain pointers that the fixture never deletes; they are not to be used once app_ has been
    // reset.
    engine::Scene* scene_ = nullptr;
    engine::Layer* layer_ = nullptr;
};

TEST_F(Factories, NewSpriteBuildsTheFileFromFolderAndName) {
    // The text after the last slash is the picture name and the rest is the folder; ".png" is
    // added by the factory. The position is used as given, without getX or getY.
    engine::Sprite* sprite = newSprite("Images/Game/GUI/sprBar", 100, 200, layer_, 3, SCALE_NONE);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(endsWith(fileOf(sprite), "Images/Game/GUI/sprBar.png"));
    EXPECT_EQ(sprite->getParent(), layer_);
    EXPECT_EQ(sprite->getLocalZOrder(), 3);
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(100, 200));
    EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));

    engine::Sprite* deep = newSprite("Images/A/B/deep", 0, 0, layer_, 0, SCALE_NONE);
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(endsWith(fileOf(deep), "Images/A/B/deep.png"));
}

// A missing file must give null from each factory, with the full file name in the log for the
// sprite, and leave nothing behind in the layer.
TEST_F(Factories, MissingPictureLogsAndGivesNull) {
    engine::LogCapture log;
    EXPECT_EQ(newSprite("Images/None/nothing", 0, 0, layer_, 0, SCALE_FIT), nullptr);
    EXPECT_TRUE(log.contains("Images/None/nothing.png"));
    EXPECT_EQ(newButton("Images/None/nothing", 0, 0, nullptr, true, SCALE_FIT), nullptr);
    EXPECT_EQ(newButton("Images/None/nothing", 0, 0, nullptr, false, SCALE_FIT), nullptr);
    EXPECT_EQ(newToggleButton("Images/None/nothing", 0, 0, nullptr, true, SCALE_FIT), nullptr);
    EXPECT_TRUE(layer_->getChildren().empty());
}

TEST_F(Factories, SingleImageButtonIsPressedDarker) {
    int clicks = 0;
    // With true, the one picture serves both states and the name is used as it stands, without a
    // btn_ prefix.
    engine::MenuItemImage* button = newButton(
        "Images/Common/btnOk", 50, 60, [&](engine::MenuItem*) { ++clicks; }, true, SCALE_NONE);
    ASSERT_NE(button, nullptr);
    // The button has no parent yet; adding it to a menu is left to the caller.
    EXPECT_EQ(button->getParent(), nullptr);
    EXPECT_EQ(button->getPosition(), engine::Vec2(50, 60));
    EXPECT_TRUE(endsWith(fileOf(button->getNormalImage()), "Images/Common/btnOk.png"));
    EXPECT_TRUE(endsWith(fileOf(button->getSelectedImage()), "Images/Common/btnOk.png"));
    EXPECT_EQ(button->getNormalImage()->getColor(), engine::Color3B(255, 255, 255));
    // The pressed look is only a tint: each channel is drawn at 155 / 255, about 61 percent.
    EXPECT_EQ(button->getSelectedImage()->getColor(), engine::Color3B(155, 155, 155));
    button->activate();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Factories, TwoImageButtonUsesNormalAndPressedFiles) {
    engine::MenuItemImage* button = newButton("Images/Common/play", 0, 0, nullptr, false, SCALE_FIT);
    ASSERT_NE(button, nullptr);
    // With false, "play" becomes "btn_play_normal.png" and "btn_play_pressed.png", and neither
    // picture is tinted.
    EXPECT_TRUE(endsWith(fileOf(button->getNormalImage()), "Images/Common/btn_play_normal.png"));
    EXPECT_TRUE(endsWith(fileOf(button->getSelectedImage()), "Images/Common/btn_play_pressed.png"));
    EXPECT_EQ(button->getSelectedImage()->getColor(), engine::Color3B(255, 255, 255));
}

TEST_F(Factories, ToggleButtonsPutOnFirstAndFireOnEveryToggle) {
    int toggles = 0;
    // With true, each state has a single picture: "toggle" gives btn_toggleon and btn_toggleoff.
    // The last argument but one chooses between this and the four-file form used for "music"
    // below.
    engine::MenuItemToggle* toggle = newToggleButton(
        "Images/Settings/toggle", 10, 20, [&](engine::MenuItem*) { ++toggles; }, true, SCALE_NONE);
    ASSERT_NE(toggle, nullptr);
    ASSERT_EQ(toggle->getItemCount(), 2u);
    // Index 0 is the on state, so a new toggle shows on until it is activated or told otherwise.
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    auto* on = dynamic_cast<engine::MenuItemImage*>(toggle->getSelectedItem());
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(endsWith(fileOf(on->getNormalImage()), "Images/Settings/btn_toggleon.png"));
    EXPECT_TRUE(endsWith(fileOf(on->getSelectedImage()), "Images/Settings/btn_toggleon.png"));
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    auto* off = dynamic_cast<engine::MenuItemImage*>(toggle->getSelectedItem());
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(endsWith(fileOf(off->getNormalImage()), "Images/Settings/btn_toggleoff.png"));
    toggle->activate();
    // The callback runs for the switch to off and for the switch back to on.
    EXPECT_EQ(toggles, 2);

    // Four files stand behind this one: on and off, each with a normal and a pressed picture. Only
    // the on pair is checked.
    engine::MenuItemToggle* music =
        newToggleButton("Images/Settings/music", 0, 0, nullptr, false, SCALE_NONE);
    ASSERT_NE(music, nullptr);
    auto* musicOn = dynamic_cast<engine::MenuItemImage*>(music->getSelectedItem());
    ASSERT_NE(musicOn, nullptr);
    EXPECT_TRUE(endsWith(fileOf(musicOn->getNormalImage()), "Images/Settings/btn_musicon_normal.png"));
    EXPECT_TRUE(endsWith(fileOf(musicOn->getSelectedImage()), "Images/Settings/btn_musicon_pressed.png"));
}

TEST_F(Factories, TextLabelIsRedAndCentred) {
    // SetUp puts no font file in the folder, and the factory is still expected to return a label.
    engine::Label* label = newLabel("Hello", "Fonts/ROBOTO-BLACK.TTF", 30, 100, 200, layer_, 2, SCALE_NONE);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 0, 0));
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getPosition(), engine::Vec2(100, 200));
    EXPECT_EQ(label->getParent(), layer_);
    EXPECT_EQ(label->getLocalZOrder(), 2);
    EXPECT_EQ(label->getFontSize(), 30.0f);
    // Left and Top apply to the text inside the label's box; the anchor of 0.5 is what centres the
    // box on the position.
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Left);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::Top);
}

TEST_F(Factories, DigitLabelUsesTheNumberFont) {
    engine::LabelAtlas* digits = newLabel("1234", 320, 500, layer_, 1, SCALE_NONE);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getString(), "1234");
    // Four digits of 50 pixels make 200 by 75.
    EXPECT_EQ(digits->getContentSize(), engine::Size(200, 75));
    EXPECT_EQ(digits->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(digits->getParent(), layer_);
}

TEST_F(Factories, LabelButtonRendersLargeAndShrinks) {
    engine::MenuItemLabel* item =
        newLabelButton("Go", "Fonts/ROBOTO-BLACK.TTF", 20, 30, 40, nullptr, engine::Color3B(1, 2, 3), 2.0f);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getParent(), nullptr);
    EXPECT_EQ(item->getPosition(), engine::Vec2(30, 40));
    auto* label = dynamic_cast<engine::Label*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    // The factor 2 doubles the font size from 20 to 40 and the label is scaled by 1 / 2, so the
    // text appears at the size asked for.
    EXPECT_EQ(label->getFontSize(), 40.0f);
    EXPECT_FLOAT_EQ(label->getScale(), 0.5f);
    EXPECT_EQ(label->getColor(), engine::Color3B(1, 2, 3));
}

TEST_F(Factories, SoundsObeyTheSwitches) {
    auto& audio = engine::Audio::shared();
    // The audio object is shared by the whole process, so the test compares with the count at its
    // start and not with zero.
    unsigned before = audio.effectsPlayed();
    g_bEffect = false;
    playEffect("Sound/action_click.mp3");
    EXPECT_EQ(audio.effectsPlayed(), before);
    g_bEffect = true;
    playEffect("Sound/action_click.mp3");
    EXPECT_EQ(audio.effectsPlayed(), before + 1);
    EXPECT_EQ(audio.lastEffect(), "Sound/action_click.mp3");

    // Stopped first, so that music left over from elsewhere can't affect the check with the switch
    // off.
    audio.stopBackgroundMusic();
    g_bMusic = false;
    playBackground("Sound/background.mp3");
    EXPECT_NE(audio.currentMusic(), "Sound/background.mp3");
    g_bMusic = true;
    playBackground("Sound/background.mp3");
    EXPECT_EQ(audio.currentMusic(), "Sound/background.mp3");
    // Leaves the shared player silent for later tests.
    audio.stopBackgroundMusic();
}

TEST_F(Factories, MessageBoxGetsMessageFirstAndTitleSecond) {
    std::string message, title;
    // showMessageBox takes the title first, but the hook receives the message first; swapped
    // arguments would show up here.
    engine::setMessageBoxHook([&](const std::string& m, const std::string& t) {
        message = m;
        title = t;
    });
    showMessageBox("The title", "The message");
    // The hook refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    engine::setMessageBoxHook(nullptr);
    EXPECT_EQ(message, "The message");
    EXPECT_EQ(title, "The title");
}

TEST_F(Factories, ParticleGoesToThePointAtZOrder10) {
    // The plist names only "spark.png", which lies in the same folder, and both files must exist
    // before showParticle is called.
    apptest::writeDisc(root_ + "/Images/Particle/spark.png", 16, {255, 255, 255});
    folder_.write("Images/Particle/result.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                  "<key>maxParticles</key><integer>20</integer><key>duration</key><real>0.2</real>"
                  "<key>particleLifespan</key><real>0.5</real><key>speed</key><real>100</real>"
                  "<key>startParticleSize</key><real>10</real><key>emitterType</key><real>0</real>"
                  "<key>textureFileName</key><string>spark.png</string></dict></plist>");
    engine::ParticleSystem* particle =
        showParticle("Images/Particle/result.plist", layer_, engine::Vec2(292, 709));
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->getParent(), layer_);
    EXPECT_EQ(particle->getLocalZOrder(), 10);
    EXPECT_EQ(particle->getPosition(), engine::Vec2(292, 709));
    // 0.1 seconds is within the emitter's duration of 0.2 and below the particle lifespan of 0.5,
    // so particles must be alive at this point.
    app_->advance(0.1f);
    EXPECT_GT(particle->getParticleCount(), 0u);

    engine::LogCapture log;
    // A missing plist gives null and a log line with the file name, like a missing picture.
    EXPECT_EQ(showParticle("Images/Particle/missing.plist", layer_, engine::Vec2(0, 0)), nullptr);
    EXPECT_TRUE(log.contains("missing.plist"));
}

TEST_F(Factories, ChangeTextureCutsTheRectangle) {
    engine::Sprite* sprite = newSprite("Images/Game/GUI/sprBar", 0, 0, layer_, 0, SCALE_NONE);
    ASSERT_NE(sprite, nullptr);
    // The same texture is passed back in, so only the rectangle changes: 10 pixels from x = 5 out
    // of the 40 pixel wide picture. The content size must follow the rectangle and not the whole
    // picture.
    changeTexture(sprite, sprite->getTexture(), engine::Rect(5, 0, 10, 20));
    EXPECT_EQ(sprite->getTextureRect().origin.x, 5.0f);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(10, 20));
}

}  // namespace
