// Pictures of the home screen with its bars, every shop type, the first game's shop, the go
// animation and the shop's alerts, at 640x1136 and 1080x1920, written to shop/<name>_<W>x<H>.png
// in the build folder for a person to look at; checked for what a player would notice: a bar,
// panel, article or text off the screen or outside its panel, and bars running into each other.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShopFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "game/Gem.h"
#include "popups/PurchaseManager.h"
#include "scenes/MainScene.h"
#include "ui/AlertView.h"
#include "ui/StatusView.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;

struct ScreenSize {
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// The node's content box carried through its parents' transforms, so boxes from different branches
// of the scene can be compared.
Rect worldBox(const engine::Node* node) {
    return node->getNodeToWorldTransform().apply(Rect(engine::Vec2(), node->getContentSize()));
}

::testing::AssertionResult inside(const Rect& inner, const Rect& outer) {
    // Half a unit of tolerance for rounding in the transforms: on a 640 wide screen an edge at
    // 640.4 passes and one at 640.6 fails.
    const float slack = 0.5f;
    if (inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack &&
        inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << inner.getMinX() << ".." << inner.getMaxX() << ", " << inner.getMinY() << ".."
           << inner.getMaxY() << ") is not inside (" << outer.getMinX() << ".." << outer.getMaxX() << ", "
           << outer.getMinY() << ".." << outer.getMaxY() << ")";
}

bool overlap(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// The drawn text of a label (its bitmap, centred in its box as the label draws it).
Rect textBox(const engine::Label* label) {
    engine::Size content = label->getContentSize();
    engine::Size text = label->getTextSize();
    // Text larger than the label's box is cut to the box. A 120 wide text in a 200 wide box gives
    // a width of 120 starting at (200 - 120) / 2 = 40.
    float w = std::min(content.width, text.width), h = std::min(content.height, text.height);
    return label->getNodeToWorldTransform().apply(
        Rect((content.width - w) / 2, (content.height - h) / 2, w, h));
}

// Opens the real home screen at the size given by the parameter, with a player whose amounts fill
// the bars, and offers helpers to open a shop, save a picture and check the layout.
class ShopPicture : public ::testing::TestWithParam<ScreenSize>, public shoptest::ShopFixture {
protected:
    // GetParam() can be read this early because gtest sets the parameter before it constructs the
    // test; the app needs the size when it is made.
    ShopPicture()
        : ShopFixture(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)) {}

    void SetUp() override {
        // Static, so the animations are loaded once per process although each test gets a new app.
        static bool animations = false;
        if (!animations) {
            loadAnimation();
            animations = true;
        }
        outDir = fs::current_path() / "shop";
        fs::create_directories(outDir);
        // Amounts of different lengths, and power-up counts of one and two digits, give the labels
        // varied widths to fit.
        ME->nGold = 1234;
        ME->nGem = 56000;
        ME->nLife = 3;
        ME->nPowerup[POWERUP_COLOR] = 1;
        ME->nPowerup[POWERUP_SORT] = 12;
        // Stored before the home scene is created, so that the refill period is already 40 s old
        // when the lives are first looked at.
        engine::KeyValueStore::shared().setString("LIFE_TIME_Player1", std::to_string(now() - 40));
        app->director()->runWithScene(MainScene::createScene());
        app->step();
        home = app->findByType<MainScene>();
        ASSERT_NE(home, nullptr);
        // A countdown to show.
        app->advanceWallClock(37);
        // The wall clock alone changes no label; a second of frames is needed for the refill tick
        // to write the countdown.
        app->advance(1.0f, 0.25f);
    }

    Rect screen() const {
        return Rect(0, 0, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
    }

    void shot(const std::string& name) {
        std::string file =
            name + "_" + std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height) + ".png";
        // A failed assertion here leaves this helper only, and the calling test carries on.
        ASSERT_TRUE(app->renderToPng((outDir / file).string())) << file;
    }

    ShopPopup* openShop(ShopType type) {
        engine::Size size = app->visibleSize();
        ShopPopup* shop =
            ShopPopup::createWithLayer(home, type, engine::Vec2(size.width / 2, size.height / 2), true);
        // Waits for the opening bounce, as pictures and boxes taken during it would show a panel
        // that is still moving.
        settle();
        return shop;
    }

    // Every label and sprite of the shop lies inside its panel, the panel inside the screen.
    void expectShopLaidOut(ShopPopup* shop) {
        Rect panel = worldBox(shop->getPanel());
        EXPECT_TRUE(inside(panel, screen())) << "the panel";
        for (engine::Sprite* article : shop->getArticles())
            EXPECT_TRUE(inside(worldBox(article), panel)) << "an article";
        // Labels are measured by their drawn text, since the box of a label can be larger than
        // what is seen. Hidden and empty ones are skipped because they draw nothing.
        shop->getPanel()->enumerate([&](engine::Node* n) {
            if (auto* label = dynamic_cast<engine::Label*>(n)) {
                if (!label->isVisible() || label->getString().empty()) return false;
                EXPECT_TRUE(inside(textBox(label), panel)) << "the text \"" << label->getString() << "\"";
            }
            return false;
        });
        // The title label can be null, and then there is nothing to compare with the articles.
        if (shop->getTitleLabel()) {
            for (engine::Sprite* article : shop->getArticles())
                EXPECT_FALSE(overlap(textBox(shop->getTitleLabel()), worldBox(article))) << "the title";
        }
    }

    fs::path outDir;
    MainScene* home = nullptr;
};

TEST_P(ShopPicture, HomeWithItsBars) {
    shot("home");
    StatusView* bars[] = {StatusView::getGoldView(), StatusView::getGemView(), StatusView::getLifeView()};
    for (StatusView* bar : bars) {
        // Stops the test on a missing bar, because the lines below use the pointers.
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(inside(worldBox(bar), screen()));
        EXPECT_TRUE(inside(textBox(bar->getAmountLabel()), worldBox(bar)))
            << bar->getAmountLabel()->getString();
    }
    // Only neighbours are compared, gold with gems and gems with lives.
    EXPECT_FALSE(overlap(worldBox(bars[0]), worldBox(bars[1])));
    EXPECT_FALSE(overlap(worldBox(bars[1]), worldBox(bars[2])));
    // The countdown is held to the screen and not to its bar, unlike the amounts.
    EXPECT_TRUE(inside(textBox(bars[2]->getTimeLabel()), screen()));
    // The period began 40 s before the start and the clock moved on by 37 s, so 300 - 77 = 223 s
    // remain, which is 3:43.
    EXPECT_EQ(bars[2]->getTimeLabel()->getString(), "03:43");
}

TEST_P(ShopPicture, EveryShop) {
    const struct {
        ShopType type;
        const char* name;
    } shops[] = {{SHOP_POWERUP, "shop_powerup"},
                 {SHOP_GOLD, "shop_gold"},
                 {SHOP_GEM, "shop_gem"},
                 {SHOP_LIFE, "shop_life"}};
    for (const auto& s : shops) {
        // Adds the shop's name to a failure message, as the checks are shared by the four types.
        SCOPED_TRACE(s.name);
        ShopPopup* shop = openShop(s.type);
        shot(s.name);
        expectShopLaidOut(shop);
        // Closes this shop and steps a frame before the next one opens, so no picture shows two of
        // them.
        shop->onCancel(false);
        app->step();
    }
}

TEST_P(ShopPicture, TheFirstGamesShopAndTheFlyingLife) {
    // Set before the shop is opened, so that the popup is built for the first game.
    ME->bFirstPlaying = true;
    ShopPopup* shop = openShop(SHOP_POWERUP);
    shot("shop_first_game");
    expectShopLaidOut(shop);
    ASSERT_TRUE(pressShopGoButton());
    // A short advance catches the life while it is still flying; settling here would run 0.8 s and
    // could miss it.
    app->advance(0.2f, 0.05f);
    shot("shop_go_flying");
}

TEST_P(ShopPicture, TheShopsAlerts) {
    openShop(SHOP_POWERUP);
    // Far below the 1200 gems that power-up article 1 costs, so the purchase ends in the alert.
    ME->nGem = 10;
    PurchaseManager::getInstance()->handlePurchase(vPurchaseItem[PRODUCT_POWERUP][1]);
    settle();
    shot("alert_not_enough_gems");
    std::vector<AlertView*> alerts = app->findAllByType<AlertView>();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(inside(textBox(alerts[0]->getMessageLabel()), worldBox(alerts[0]->getPanel())));
    // The alert is closed before the shop beneath it. Both must be gone before the next part,
    // which again expects a single alert.
    alerts[0]->onCancel(false);
    ShopPopup::instance->onCancel(false);
    app->step();

    // With no lives left, startGame() brings up an alert instead of a game.
    ME->nLife = 0;
    home->startGame();
    settle();
    shot("alert_out_of_lives");
    // Searched again because the earlier list still holds the closed alert.
    alerts = app->findAllByType<AlertView>();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(inside(textBox(alerts[0]->getMessageLabel()), worldBox(alerts[0]->getPanel())));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShopPicture, ::testing::Values(ScreenSize{640, 1136}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             // Gives names such as 640x1136; gtest accepts only letters, digits
                             // and underscores in them.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
