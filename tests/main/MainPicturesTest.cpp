// Pictures of the main scene at 640x1136 and 1080x1920, written to visual/main_<name>_<W>x<H>.png
// in the build folder for a person to look at: a signed-in player with a league, a long name and
// a long tagline; a guest without a league; the shop over it. Checked for what a player would
// notice: texts off the panel or the screen, texts or buttons running into each other.
#include <gtest/gtest.h>

#include <filesystem>

#include "MainFixture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/MenuItem.h"
#include "game/Gem.h"
#include "tests/support/LayoutChecks.h"
#include "ui/StatusView.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;
using namespace layoutcheck;

struct ScreenSize {
    int width, height;
};

class MainPicturesTest : public maintest::MainFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
    MainPicturesTest()
        : MainFixture(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)) {}

    void SetUp() override {
        static bool animations = false;
        if (!animations) {
            loadAnimation();
            animations = true;
        }
        setCycleSecond(120);
        outDir = fs::current_path() / "visual";
        fs::create_directories(outDir);
        ME->nGold = 1234;
        ME->nGem = 56000;
        setLives(3);
        ME->nLevel = 12;
        ME->nScore = LEVELINFO[12].xp * 37 / 100 + 1;
    }
    void shot(const std::string& name) {
        const std::string file = "main_" + name + "_" + std::to_string(GetParam().width) + "x" +
                                 std::to_string(GetParam().height) + ".png";
        ASSERT_TRUE(app->renderToPng((outDir / file).string())) << file;
    }
    Rect screen() const {
        return Rect(0, 0, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
    }
    // Every text of the scene is on screen and clear of the others and of the buttons; the
    // panel's texts stay on the panel.
    void expectLaidOut(MainScene* scene) {
        std::vector<engine::Label*> texts;
        for (engine::Label* l : app->findAllByType<engine::Label>())
            if (l->isVisible() && !l->getString().empty()) texts.push_back(l);
        ASSERT_GE(texts.size(), 5u);
        const Rect panel = worldBox(scene->getProfilePanel());
        EXPECT_TRUE(inside(panel, screen()));
        std::vector<Rect> buttons;
        for (int tag = MAIN_PLAY; tag <= MAIN_SETTING; ++tag)
            if (scene->getButton(tag)->isVisible()) buttons.push_back(worldBox(scene->getButton(tag)));
        for (const Rect& b : buttons) EXPECT_TRUE(inside(b, screen()));
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j) EXPECT_FALSE(overlap(buttons[i], buttons[j]));
        for (size_t i = 0; i < texts.size(); ++i) {
            const Rect t = textBox(texts[i]);
            const std::string what = texts[i]->getString();
            EXPECT_TRUE(inside(t, screen())) << what;
            if (texts[i]->getParent() == scene->getProfilePanel()) EXPECT_TRUE(inside(t, panel)) << what;
            for (const Rect& b : buttons) EXPECT_FALSE(overlap(t, b)) << what;
            for (size_t j = i + 1; j < texts.size(); ++j) {
                // A bar's own texts sit on the bar's picture.
                if (dynamic_cast<StatusView*>(texts[i]->getParent()) ||
                    dynamic_cast<StatusView*>(texts[j]->getParent()))
                    continue;
                EXPECT_FALSE(overlap(t, textBox(texts[j]))) << what << " / " << texts[j]->getString();
            }
        }
        if (scene->getLeagueView()) {
            EXPECT_FALSE(overlap(worldBox(scene->getLeagueView()), panel));
            for (const Rect& b : buttons) EXPECT_FALSE(overlap(worldBox(scene->getLeagueView()), b));
        }
    }
    fs::path outDir;
};

TEST_P(MainPicturesTest, ASignedInPlayerWithALeague) {
    ME->szName = "Wolfgang Maximilian Oberhuber";
    ME->szTagline = "Crushing gems since breakfast, every two minutes, all day long, without a break";
    ME->nLeague = 4;
    setLives(3);  // the refill of this name
    MainScene* scene = openMain();
    ASSERT_NE(scene, nullptr);
    app->advance(0.5f);
    shot("signed_in");
    expectLaidOut(scene);
    EXPECT_EQ(scene->getPercentLabel()->getString(), "37%");
}

TEST_P(MainPicturesTest, AGuestWithoutALeague) {
    ME->szName = "Guest";
    ME->bGuest = true;
    setCycleSecond(60);
    MainScene* scene = openMain();
    app->advance(0.5f);
    shot("guest");
    expectLaidOut(scene);
    ASSERT_NE(scene->getSwitchUserButton(), nullptr);
    EXPECT_TRUE(inside(worldBox(scene->getSwitchUserButton()), worldBox(scene->getProfilePanel())));
    EXPECT_FALSE(overlap(worldBox(scene->getSwitchUserButton()), textBox(scene->lblName)));
}

TEST_P(MainPicturesTest, TheShopOverTheMainScene) {
    ME->nLeague = 2;
    setCycleSecond(60);
    MainScene* scene = openMain();
    scene->startGame();
    settle();
    shot("shop");
    ASSERT_NE(ShopPopup::instance, nullptr);
    EXPECT_TRUE(inside(worldBox(ShopPopup::instance->getPanel()), screen()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainPicturesTest,
                         ::testing::Values(ScreenSize{640, 1136}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
