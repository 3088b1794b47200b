// Lays out sprites, buttons, labels and gems of every colour, special and powerup in the design
// space and renders the frame to "app_layout_<W>x<H>.png" in the working directory. Uses the
// generated asset folder when it holds the gem pictures, else pictures made here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "AssetFixture.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/LabelAtlas.h"
#include "engine/ui/Menu.h"
#include "game/Gem.h"
#include "ui/WidgetFactory.h"

namespace {

namespace fs = std::filesystem;

// Draws one scene per window size on the headless app and checks sampled pixels of the finished
// frame. SetUp fills a folder with pictures and points the global search paths at it; the test
// then creates the app, asks the factories for widgets and Gem::createGem for gems, lets time pass
// and reads the frame back. The app has to exist before any coordinate is computed, because getX,
// getY and getFitScale follow its window size. Exact colours are checked only with the pictures
// made here.
const engine::Color4B kBackground(12, 14, 40, 255);

// number.png made here: cell d shows d + 1 bars, so digits can be told apart.
void writeNumberFont(const std::string& path) {
    const int cellW = 50, cellH = 75;
    // The strip is 500 by 75 RGBA pixels, 150000 bytes, and starts fully transparent, so only the
    // bars show.
    std::vector<uint8_t> pixels(static_cast<size_t>(cellW) * 10 * cellH * 4, 0);
    for (int d = 0; d < 10; ++d) {
        for (int bar = 0; bar <= d; ++bar) {
            // Bars are 2 pixels wide and 4 apart: the second bar of cell 2 starts at 2 * 50 + 3 +
            // 4 = 107. Ten bars reach offset 40 at most, which keeps every bar inside its 50 pixel
            // cell.
            int x0 = d * cellW + 3 + bar * 4;
            for (int y = 10; y < 65; ++y)
                for (int x = x0; x < x0 + 2; ++x) {
                    uint8_t* p = &pixels[(static_cast<size_t>(y) * cellW * 10 + x) * 4];
                    p[0] = p[1] = p[2] = p[3] = 255;
                }
        }
    }
    // This overload throws when the folder can't be made, while copyFont below swallows such
    // errors.
    fs::create_directories(fs::path(path).parent_path());
    engine::Texture::createWithPixels(cellW * 10, cellH, std::move(pixels))->savePng(path);
}

// A font that isn't installed is not an error here: the error_code overloads don't throw, so SetUp
// goes on without the file.
void copyFont(const char* from, const std::string& to) {
    std::error_code ignored;
    fs::create_directories(fs::path(to).parent_path(), ignored);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ignored);
}

struct PictureCase {
    float width, height;
};

class LayoutPicture : public ::testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override {
        // The search paths are global to the process, so they are saved before anything changes
        // them and put back in TearDown.
        savedPaths_ = engine::FileUtils::searchPaths();
        std::string fixture = folder_.path();
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        std::vector<std::string> paths;
        // The variable alone is not enough: a folder without this one gem picture counts as absent
        // and the pictures are made here instead.
        if (assets && fs::exists(fs::path(assets) / "Images/Game/Gem/gem_blue.png")) {
            paths.push_back(assets);
            usingRealAssets_ = true;
        } else {
            apptest::writeGemPictures(fixture);
            writeNumberFont(fixture + "/number.png");
            copyFont("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf",
                     fixture + "/Fonts/ROBOTO-BLACK.TTF");
            copyFont("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
                     fixture + "/Fonts/ROBOTO-REGULAR.TTF");
        }
        // The widget pictures come from here in both cases.
        apptest::writeBox(fixture + "/Images/Test/panel.png", 600, 150, {60, 70, 120});
        // Green 170 is the starting value for the pressed button check at the end of the test.
        apptest::writeBox(fixture + "/Images/Test/btnOk.png", 160, 70, {40, 170, 90});
        // The factory is later given "Images/Test/play" and "Images/Test/toggle"; it adds the btn_
        // prefix and the state endings itself, so these file names must keep that pattern.
        apptest::writeBox(fixture + "/Images/Test/btn_play_normal.png", 160, 70, {230, 140, 30});
        apptest::writeBox(fixture + "/Images/Test/btn_play_pressed.png", 160, 70, {150, 90, 20});
        apptest::writeDisc(fixture + "/Images/Test/btn_toggleon.png", 70, {90, 220, 90});
        apptest::writeDisc(fixture + "/Images/Test/btn_toggleoff.png", 70, {200, 60, 60});
        // The fixture folder goes last, after the real assets if there are any.
        paths.push_back(fixture);
        engine::FileUtils::setSearchPaths(paths);
    }
    void TearDown() override {
        engine::FontCache::clear();  // the fonts live in this test's folder
        // Runs while folder_ still exists, since members are destroyed only after TearDown.
        engine::FileUtils::setSearchPaths(savedPaths_);
    }

    apptest::TempFolder folder_;
    std::vector<std::string> savedPaths_;
    // Set in SetUp; turns off the checks that depend on the exact colours of the made pictures.
    bool usingRealAssets_ = false;
};

TEST_P(LayoutPicture, EveryGemKindAndWidgetIsDrawnWhereTheDesignSpacePutsIt) {
    const PictureCase& c = GetParam();
    engine::HeadlessApp app(c.width, c.height);
    loadAnimation();
    engine::Scene* scene = engine::Scene::create();
    engine::LayerColor* layer = engine::LayerColor::create(kBackground);
    scene->addChild(layer);
    app.director()->runWithScene(scene);
    app.step();

    // Widgets in the top part of the design space.
    ASSERT_NE(newSprite("Images/Test/panel", getX(320), getY(100), layer, 0, SCALE_FIT), nullptr);
    // The font size already carries the fit scale, hence SCALE_NONE; scaling again would enlarge
    // the text twice. At 1080x1920 the fit scale is 1.6875, so 40 becomes 67.5 and is cut to 67.
    engine::Label* title = newLabel("Lustrax layout", "Fonts/ROBOTO-BLACK.TTF", int(40 * getFitScale()),
                                    getX(320), getY(70), layer, 1, SCALE_NONE);
    ASSERT_NE(title, nullptr);
    title->setColor(engine::Color3B(255, 255, 255));
    ASSERT_NE(newLabel("Red by default", "Fonts/ROBOTO-REGULAR.TTF", int(30 * getFitScale()), getX(320),
                       getY(130), layer, 1, SCALE_NONE),
              nullptr);
    // The overload without a font name draws from number.png, whose cells have a fixed size, so
    // here the node itself is scaled.
    ASSERT_NE(newLabel("0123456789", getX(320), getY(230), layer, 1, SCALE_FIT), nullptr);
    engine::Menu* menu = engine::Menu::create();
    // With the menu at the origin, item positions equal layer positions, and the pixel check on
    // the ok button relies on that.
    menu->setPosition(0, 0);
    layer->addChild(menu, 2);
    // The true argument asks for one picture used for both states; the play button below passes
    // false and needs a normal and a pressed file.
    engine::MenuItemImage* ok =
        newButton("Images/Test/btnOk", getX(120), getY(330), nullptr, true, SCALE_FIT);
    engine::MenuItemImage* play =
        newButton("Images/Test/play", getX(320), getY(330), nullptr, false, SCALE_FIT);
    engine::MenuItemToggle* toggle =
        newToggleButton("Images/Test/toggle", getX(520), getY(330), nullptr, true, SCALE_FIT);
    engine::MenuItemLabel* text =
        newLabelButton("Text button", "Fonts/ROBOTO-BLACK.TTF", int(28 * getFitScale()), getX(320), getY(410),
                       nullptr, engine::Color3B(255, 230, 0), 2.0f);
    // The factories return items without a parent, so each one is checked for null and then added
    // to the menu.
    for (engine::MenuItem* item : std::vector<engine::MenuItem*>{ok, play, toggle, text}) {
        ASSERT_NE(item, nullptr);
        menu->addItem(item);
    }
    ok->selected();  // shows the darker pressed picture

    // Gems on a 7 by 6 grid below: row 0 plain, row 1 disabled, row 2 fireball and plasma,
    // rows 3..6 the four powerups in the five colours.
    for (int x = 0; x < BOARD_COLS; ++x)
        for (int y = 0; y < BOARD_ROWS; ++y)
            posGem[x][y] = engine::Vec2(getX(80 + 80 * x), getY(1090 - 85 * y));
    // posGem is filled by now and is read again below to find the pixels of single gems.
    std::vector<Gem*> gems;
    // The colour number is also the column. Each colour gives six gems, in rows 0, 1 and 3 to 6,
    // so with the two specials there are 32.
    for (int color = 0; color < 5; ++color) {
        gems.push_back(Gem::createGem(layer, color, 0, GemColor(color), true, 1));
        gems.push_back(Gem::createGem(layer, color, 1, GemColor(color), true, 1));
        for (int p = 0; p < 4; ++p) {
            Gem* gem = Gem::createGem(layer, color, 3 + p, GemColor(color), true, 1);
            gem->setType(TYPE_POWERUP);
            gem->setPowerUp(GemPowerUp(p));
            gems.push_back(gem);
        }
    }
    // Both specials are blue and stand in columns 0 and 1 of row 2, which the loop above leaves
    // empty.
    for (int kind = 0; kind < 2; ++kind) {
        Gem* gem = Gem::createGem(layer, kind, 2, COLOR_BLUE, true, 1);
        gem->setType(TYPE_SPECIAL);
        gem->setSpecial(GemSpecial(kind));
        gems.push_back(gem);
    }
    // The gems must have reached STATUS_NORMAL after this time; the loop below stops the test if
    // one has not, before it disables row 1.
    app.advance(0.2f);
    for (Gem* gem : gems) {
        ASSERT_EQ(gem->getStatus(), STATUS_NORMAL);
        if (gem->getMatrixPos().y == 1) gem->disableGem(false);
    }
    app.step();

    std::string file =
        "app_layout_" + std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)) + ".png";
    // The picture is written before any pixel is checked, so it is there to look at when an
    // expectation fails.
    ASSERT_TRUE(app.renderToPng(file));
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(app.renderPixels(width, height, rgba));
    ASSERT_EQ(width, int(c.width));
    ASSERT_EQ(height, int(c.height));
    // Flips y and clamps to the frame: at height 1136, world y 46 reads row 1135 - 46 = 1089.
    auto pixel = [&](float worldX, float worldY) {
        int px = std::clamp(int(worldX), 0, width - 1);
        int py = std::clamp(int(height - 1 - worldY), 0, height - 1);  // rows top to bottom, world y up
        const uint8_t* p = &rgba[(static_cast<size_t>(py) * width + px) * 4];
        return engine::Color4B(p[0], p[1], p[2], p[3]);
    };
    // Adds up the three channel differences and ignores alpha. A colour of (22, 24, 50) differs by
    // exactly 30 and still counts as background.
    auto differsFromBackground = [&](engine::Color4B px) {
        return std::abs(px.r - kBackground.r) + std::abs(px.g - kBackground.g) +
                   std::abs(px.b - kBackground.b) >
               30;
    };
    // Every gem is drawn at its cell, and nothing is drawn between two cells of a row.
    for (Gem* gem : gems) {
        EXPECT_TRUE(differsFromBackground(pixel(gem->getPositionX(), gem->getPositionY())))
            << "gem at " << gem->getMatrixPos().x << "," << gem->getMatrixPos().y;
    }
    // In row 0, x 600 is half a step past column 6, whose centre is 80 + 80 * 6 = 560.
    EXPECT_FALSE(differsFromBackground(pixel(getX(600), getY(1090))));
    if (!usingRealAssets_) {
        // The fixture pictures have known colours: a plain red gem, its grey disabled look.
        engine::Color4B red = pixel(posGem[1][0].x, posGem[1][0].y);
        EXPECT_GT(red.r, 200);
        EXPECT_LT(red.g, 80);
        // Column 1 again, one row up, where disableGem was called.
        engine::Color4B grey = pixel(posGem[1][1].x, posGem[1][1].y);
        EXPECT_NEAR(grey.r, 120, 6);
        EXPECT_NEAR(grey.g, 120, 6);
    }
    // The panel spans the design width at the fit scale; the pressed button is darker.
    EXPECT_TRUE(differsFromBackground(pixel(getX(320), getY(160))));
    engine::Color4B pressed = pixel(ok->getPositionX(), ok->getPositionY());
    // The pressed picture is tinted to 155 of 255, so green 170 comes out near 103, below the
    // limit of 120.
    EXPECT_LT(pressed.g, 170 - 50);
    EXPECT_GT(pressed.g, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutPicture,
                         ::testing::Values(PictureCase{640, 1136}, PictureCase{1080, 1920}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             // Test names may not hold a decimal point, so the sizes are cut to
                             // integers, as in "1080x1920".
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

}  // namespace
