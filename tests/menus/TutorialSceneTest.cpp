// The tutorial: the page's layout on a 640x1136 screen (dots, OK button, description panel),
// the lit dot, text image and illustration of each page as OK walks through them, "FirstLoad"
// stored only by the fifth OK, which opens the sign-in scene.
#include <gtest/gtest.h>

#include <string>

#include "MenuFixture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"
#include "engine/services/KeyValueStore.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/TutorialScene.h"

using menutest::MenuFixture;

namespace {

// Walks the tutorial by pressing OK and recognises what a page shows by the file names of its
// textures, not by asking the scene. The page number is the static TutorialScene::nTutorial, which
// outlives any one scene, so it is set to 0 before and after each test. Every OK but the last is
// expected to raise it by one and leave a tutorial scene showing; the fifth goes through the store
// to the sign-in scene.
class TutorialSceneTest : public MenuFixture {
protected:
    void SetUp() override { TutorialScene::nTutorial = 0; }
    void TearDown() override { TutorialScene::nTutorial = 0; }

    // The layer's sprites that show the image (path ending in image + ".png").
    std::vector<engine::Sprite*> spritesOf(const std::string& image) const {
        std::vector<engine::Sprite*> found;
        for (engine::Sprite* s : app->findAllByType<engine::Sprite>()) {
            const engine::Texture* t = s->getTexture();
            // Including the extension makes the name end where the caller ended it: asking for
            // sprTime does not find sprTime1.png.
            const std::string suffix = image + ".png";
            // The length test has to come first, because the unsigned subtraction in the compare
            // would wrap for a path shorter than the suffix. Sprites without a texture are passed
            // over.
            if (t && t->getPath().size() >= suffix.size() &&
                t->getPath().compare(t->getPath().size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(s);
        }
        return found;
    }
    // Finds the button by its node name and gives null when there is none.
    engine::MenuItem* okButton() const {
        for (engine::MenuItem* item : app->findAllByType<engine::MenuItem>())
            if (item->getName() == "ok") return item;
        return nullptr;
    }
};

TEST_F(TutorialSceneTest, APageIsLaidOutAsDesigned) {
    open<TutorialScene>();
    std::vector<engine::Sprite*> dots = spritesOf("Images/Tutorial/sprSliderOff");
    // The lit dot uses another image, so both kinds are gathered to reach all five.
    for (engine::Sprite* on : spritesOf("Images/Tutorial/sprSliderOn")) dots.push_back(on);
    ASSERT_EQ(dots.size(), 5u);
    std::vector<float> xs;
    for (engine::Sprite* d : dots) {
        EXPECT_FLOAT_EQ(worldCentre(d).y, 191);
        xs.push_back(worldCentre(d).x);
    }
    // The lit dot was appended last, so on the first page 240 comes after the others until the
    // list is sorted.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{240, 280, 320, 360, 400}));
    ASSERT_NE(okButton(), nullptr);
    EXPECT_FLOAT_EQ(worldCentre(okButton()).x, 320);
    EXPECT_FLOAT_EQ(worldCentre(okButton()).y, 103);
    auto panel = spritesOf("Images/Tutorial/sprDescriptionView");
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_FLOAT_EQ(worldCentre(panel[0]).x, 320);
    EXPECT_FLOAT_EQ(worldCentre(panel[0]).y, 333);
}

TEST_F(TutorialSceneTest, OkWalksThroughTheFivePagesAndTheLastRecordsThatTheyWereSeen) {
    const char* illustrations[] = {"Images/Tutorial/sprArrow", "Images/Tutorial/sprGems",
                                   "Images/Tutorial/sprPowerups", "Images/Tutorial/sprGames",
                                   "Images/Tutorial/sprLeaderboardSample"};
    // The walk needs FirstLoad to be unset at the start; a missing key reads as false through the
    // default.
    auto& store = engine::KeyValueStore::shared();
    open<TutorialScene>();
    for (int page = 0; page < 5; ++page) {
        ASSERT_NE(shown<TutorialScene>(), nullptr) << page;
        EXPECT_EQ(TutorialScene::nTutorial, page);
        auto lit = spritesOf("Images/Tutorial/sprSliderOn");
        ASSERT_EQ(lit.size(), 1u) << page;
        // Dots are 40 apart from 240, so page 3 lights the one at 360.
        EXPECT_FLOAT_EQ(worldCentre(lit[0]).x, 240 + 40 * page);
        // The images count from 1 while pages count from 0: page 0 shows description1.
        EXPECT_EQ(spritesOf("Images/Tutorial/description" + std::to_string(page + 1)).size(), 1u) << page;
        EXPECT_EQ(spritesOf(illustrations[page]).size(), 1u) << page;
        // Runs before each press, the fifth included, so only that final press can be what stores
        // the flag.
        EXPECT_FALSE(store.getBool("FirstLoad", false)) << "closing before the last OK shows it again";
        if (page == 4) {
            // The sample lies beneath the page's other pictures.
            EXPECT_EQ(spritesOf(illustrations[4])[0]->getLocalZOrder(), 0);
            EXPECT_EQ(spritesOf("Images/Tutorial/sprTime1")[0]->getLocalZOrder(), 1);
        }
        press(okButton());
    }
    EXPECT_TRUE(store.getBool("FirstLoad", false));
    EXPECT_NE(shown<GoogleLoginScene>(), nullptr);
}

}  // namespace
