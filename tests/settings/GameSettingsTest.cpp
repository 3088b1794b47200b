// GameSettingsPopup: the switches start as stored and are stored at once, the click is heard
// only when the effects were switched on, the full-lives notification follows the switch and
// the lives, sign-out empties the stored key (and asks the platform to sign out players only),
// and the popup count is back to 0 on the sign-in scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/services/Audio.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "platform/DesktopSignIn.h"
#include "popups/settings/GameSettingsPopup.h"
#include "scenes/GoogleLoginScene.h"
#include "tests/shop/ShopFixture.h"

namespace {

// Opens the settings popup on a plain scene, switches its settings and signs out, then compares
// the globals, the key-value store, the audio counter and the desktop platform's state. All of
// these outlive a single popup, so each test sets the values it depends on before opening one, and
// TearDown turns both switches on again. Some tests tap the toggles themselves and others call
// onClick with a button number. The picture tests build their own fixture instead, because the
// screen size is their parameter.
class GameSettingsTest : public ::testing::Test, public shoptest::ShopFixture {
protected:
    // Set the globals before calling this, since the switches take their starting positions from
    // them.
    GameSettingsPopup* openPopup() {
        engine::Layer* layer = runPlainScene();
        GameSettingsPopup* popup = GameSettingsPopup::createWithLayer(layer);
        settle();
        return popup;
    }
    void TearDown() override {
        g_bEffect = true;
        g_bLifeNotification = true;
    }
};

TEST_F(GameSettingsTest, TheSwitchesShowTheStoredSettings) {
    g_bEffect = false;
    g_bLifeNotification = true;
    GameSettingsPopup* popup = openPopup();
    // Index 0 is on and 1 is off. The two settings hold opposite values, so toggles wired to the
    // wrong setting would be noticed.
    EXPECT_EQ(popup->getEffectToggle()->getSelectedIndex(), 1u) << "effects off";
    EXPECT_EQ(popup->getNotificationToggle()->getSelectedIndex(), 0u) << "notification on";
}

TEST_F(GameSettingsTest, EffectsAreStoredAtOnceAndTheClickIsHeardOnlyWhenSwitchedOn) {
    g_bEffect = true;
    GameSettingsPopup* popup = openPopup();
    auto& audio = engine::Audio::shared();
    // The counter runs on across tests, so only the difference from this value counts.
    unsigned before = audio.effectsPlayed();
    tapNode(popup->getEffectToggle());
    EXPECT_FALSE(g_bEffect);
    EXPECT_EQ(popup->getEffectToggle()->getSelectedIndex(), 1u);
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The other getBool checks do the same.
    EXPECT_FALSE(engine::KeyValueStore::shared().getBool("EFFECT", true));
    EXPECT_EQ(audio.effectsPlayed(), before) << "switched off: silent";
    tapNode(popup->getEffectToggle());
    EXPECT_TRUE(g_bEffect);
    EXPECT_TRUE(engine::KeyValueStore::shared().getBool("EFFECT", false));
    // Still measured from before the first tap: two taps, one click.
    EXPECT_EQ(audio.effectsPlayed(), before + 1) << "switched on: the click";
}

TEST_F(GameSettingsTest, TheNotificationFollowsTheSwitchAndTheLives) {
    struct Case {
        int lives;
        // With 3 lives there is a refill to announce; with 5 they are full and nothing is
        // scheduled.
        bool scheduled;
    } cases[] = {{3, true}, {5, false}};
    for (const Case& c : cases) {
        // Clears what the previous case left, so a notification scheduled for 3 lives cannot show
        // up in the case with 5.
        DesktopPlatform::reset();
        LifeManager::purgeInstance();
        g_bLifeNotification = false;
        setLives(c.lives);
        GameSettingsPopup* popup = openPopup();
        // Number 2 is the notification switch. The setting starts off, so this call turns it on
        // and the next one turns it off.
        popup->onClick(nullptr, 2);
        EXPECT_TRUE(g_bLifeNotification);
        EXPECT_TRUE(engine::KeyValueStore::shared().getBool("LIFE_NOTIFICATION", false));
        EXPECT_EQ(DesktopPlatform::isNotificationScheduled(), c.scheduled) << c.lives << " lives";
        popup->onClick(nullptr, 2);
        EXPECT_FALSE(g_bLifeNotification);
        // Only the case with 3 lives shows a real cancellation here, as with 5 nothing was
        // scheduled.
        EXPECT_FALSE(DesktopPlatform::isNotificationScheduled()) << "off cancels, whatever the lives";
        EXPECT_FALSE(engine::KeyValueStore::shared().getBool("LIFE_NOTIFICATION", true));
        popup->onCancel(false);
    }
}

TEST_F(GameSettingsTest, SignOutEmptiesTheKeyAndOpensTheSignInScene) {
    for (bool guest : {false, true}) {
        auto& store = engine::KeyValueStore::shared();
        store.setString("ClientKey", "0123abcd");
        store.setString(DesktopSignIn::kRenewalKey, "token");
        ME->bGuest = guest;
        // The key is held in the store, in the global and in the player object; the first two are
        // checked after sign-out.
        g_szClientKey = ME->szClientKey = "0123abcd";
        GameSettingsPopup* popup = openPopup();
        popup->onClick(nullptr, 4);
        // The fallback "x" tells an emptied key from a removed one: the entry must still exist and
        // hold "".
        EXPECT_EQ(store.getString("ClientKey", "x"), "");
        EXPECT_EQ(g_szClientKey, "");
        EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
        // The platform's sign-out forgets the renewal token: a player's is gone, a guest's stays.
        EXPECT_EQ(store.getString(DesktopSignIn::kRenewalKey, ""), guest ? "token" : "") << guest;
        // One second in steps of 0.05 gives the scene change time to finish.
        app->advance(1.0f, 0.05f);
        EXPECT_NE(app->findByType<GoogleLoginScene>(), nullptr) << guest;
    }
}

class GameSettingsPictureTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(GameSettingsPictureTest, BothSwitchesAndTheButtons) {
    shoptest::ShopFixture f(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
    g_bEffect = true;
    g_bLifeNotification = false;
    engine::Layer* layer = f.runPlainScene();
    GameSettingsPopup* popup = GameSettingsPopup::createWithLayer(layer);
    f.settle();
    // The captions sit on the panel, left of the switches, and do not run into each other.
    const auto box = [](const engine::Node* n) {
        // Nodes have different parents, so their rectangles are compared in world coordinates.
        return n->getNodeToWorldTransform().apply(engine::Rect(engine::Vec2(), n->getContentSize()));
    };
    const engine::Rect panel = box(popup->getPanel());
    std::vector<engine::Rect> captions;
    for (engine::Label* label : f.app->findAllByType<engine::Label>()) {
        const engine::Rect r = box(label);
        // Two opposite corners are enough for upright rectangles.
        EXPECT_TRUE(panel.containsPoint(engine::Vec2(r.getMinX(), r.getMinY())) &&
                    panel.containsPoint(engine::Vec2(r.getMaxX(), r.getMaxY())))
            << label->getString();
        // Comparing with the earlier captions alone covers each pair once: four captions make six
        // comparisons.
        for (const engine::Rect& other : captions)
            EXPECT_FALSE(r.intersectsRect(other)) << label->getString();
        captions.push_back(r);
        // The title only has to lie on the panel; it is no switch's caption.
        if (label->getString() != "Settings")
            EXPECT_LT(r.getMaxX(), box(popup->getEffectToggle()).getMinX()) << label->getString();
    }
    // Also guards the loop above, which would pass without checking anything if no label were
    // found.
    EXPECT_EQ(captions.size(), 4u);
    const std::filesystem::path dir = std::filesystem::current_path() / "visual";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / ("settings_" + std::to_string(GetParam().first) + "x" +
                                     std::to_string(GetParam().second) + ".png"))
                                 .string();
    ASSERT_TRUE(f.app->renderToPng(path)) << path;
    // This test has no TearDown, so the switch it turned off is put back by hand; effects were on
    // throughout.
    g_bLifeNotification = true;
}

INSTANTIATE_TEST_SUITE_P(BothSizes, GameSettingsPictureTest,
                         ::testing::Values(std::pair{640, 1136}, std::pair{1080, 1920}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, hence
                             // 640x1136.
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
