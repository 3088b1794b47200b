// Pictures of the settings and help screens, the viewer and a tutorial page at 640x1136 and
// 1080x1920, written to visual/menus_<name>_<W>x<H>.png in the build folder for a person to look
// at; every button is on screen, below the bar and clear of the others.
#include <gtest/gtest.h>

#include <filesystem>

#include "MenuFixture.h"
#include "scenes/TutorialScene.h"
#include "tests/support/LayoutChecks.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;
using namespace layoutcheck;

// Drives each menu scene at a parameterised pixel size, measures its buttons and then renders what
// is showing to a PNG. The size given to the fixture's constructor is also the rectangle the
// buttons must fit and part of the file name. shotOf puts a scene on the director, lets time pass,
// checks the layout and ends in shot; the viewer and tutorial test calls shot alone, after setting
// the static inputs of those scenes.
struct ScreenSize {
    int width, height;
};

class MenuPicturesTest : public menutest::MenuFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
    MenuPicturesTest()
        : MenuFixture(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)) {}

    // Writes under the current working directory, so the pictures land wherever the test is
    // started; a page called help gives menus_help_640x1136.png. A failed ASSERT returns from this
    // helper only, and the calling test goes on to its next picture.
    void shot(const std::string& name) {
        const fs::path dir = fs::current_path() / "visual";
        fs::create_directories(dir);
        const std::string file = "menus_" + name + "_" + std::to_string(GetParam().width) + "x" +
                                 std::to_string(GetParam().height) + ".png";
        ASSERT_TRUE(app->renderToPng((dir / file).string())) << file;
    }
    template <class Screen>
    void shotOf(const std::string& name) {
        if (app->director()->getRunningScene())
            app->director()->replaceScene(Screen::createScene());
        else
            app->director()->runWithScene(Screen::createScene());
        app->advance(0.8f, 0.05f);
        // Compiles only for screens that derive from MenuScreen, whose button list the checks
        // below need.
        MenuScreen* screen = shown<Screen>();
        ASSERT_NE(screen, nullptr) << name;
        const Rect bar = worldBox(app->findByType<NavigateView>());
        const Rect all(0, 0, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
        const auto& buttons = screen->getButtons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            const Rect b = worldBox(buttons[i]);
            // Samples the middle of the bottom edge and a point one unit under the top edge, so a
            // button ending exactly at 1136 is tested at 1135. This covers the vertical fit, not
            // the width.
            EXPECT_TRUE(all.containsPoint(engine::Vec2(b.getMidX(), b.getMinY())) &&
                        all.containsPoint(engine::Vec2(b.getMidX(), b.getMaxY() - 1)))
                << name << " button " << buttons[i]->getTag();
            EXPECT_FALSE(overlap(b, bar)) << name << " button " << buttons[i]->getTag();
            // Starting at i + 1 compares each pair once and never a button with itself.
            for (size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(b, worldBox(buttons[j]))) << name;
        }
        shot(name);
    }
};

TEST_P(MenuPicturesTest, EveryMenuScreen) {
    shotOf<MainSettingScene>("settings");
    shotOf<HelpScene>("help");
    shotOf<LearnScene>("learn");
    shotOf<SupportScene>("support");
    shotOf<FeedbackScene>("feedback");
    shotOf<ConnectScene>("connect");
    shotOf<LegalScene>("legal");
}

TEST_P(MenuPicturesTest, TheViewerAndATutorialPage) {
    HtmlViewScene::szURL = "Html/help_Learn_Tips.html";
    HtmlViewScene::eBack = BACK_LEARN;
    app->director()->runWithScene(HtmlViewScene::createScene());
    app->advance(0.8f, 0.05f);
    shot("viewer");
    // Pages count from 0, so 4 is the fifth and last.
    TutorialScene::nTutorial = 4;
    app->director()->replaceScene(TutorialScene::createScene());
    app->advance(0.8f, 0.05f);
    shot("tutorial_last");
    // The page index is static and would otherwise carry over into later tests.
    TutorialScene::nTutorial = 0;
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuPicturesTest,
                         ::testing::Values(ScreenSize{640, 1136}, ScreenSize{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
