// The status bars: their texts and the lives countdown's visibility, which of them save the
// player record, the class-wide pointers across a scene replacement, and the taps that open the
// shops (or the full-lives alert), read-only bars and a tap while a shop is open.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "engine/director/Director.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "ui/AlertView.h"
#include "ui/StatusView.h"

using shoptest::ShopFixture;

namespace {

// Each test gets a fresh plain scene. The bars are put on its layer, and shops or alerts are then
// looked up in the running app.
class StatusViewTest : public ::testing::Test, public ShopFixture {
protected:
    void SetUp() override { layer = runPlainScene(); }
    StatusView* bar(StatusViewType type, bool readOnly = false) {
        return StatusView::createWithLayer(layer, type, engine::Vec2(320, 1070), readOnly);
    }
    // Searches the scene instead of reading ShopPopup::instance, so a second shop left behind
    // would show up in the count.
    std::vector<ShopPopup*> shops() const { return app->findAllByType<ShopPopup>(); }
    engine::Layer* layer = nullptr;
};

// countdownShown matters for the lives type only; for gold and gems the test requires that there
// is no time label at all. saves says whether updating the bar writes the player's record.
struct AmountCase {
    StatusViewType type;
    int amount;
    const char* text;
    bool countdownShown;
    bool saves;
};

void PrintTo(const AmountCase& c, std::ostream* os) { *os << "type " << c.type << " amount " << c.amount; }

class StatusAmount : public StatusViewTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(StatusAmount, ShowsTheAmountAndSavesOnlyForLives) {
    const AmountCase& c = GetParam();
    StatusView* view = bar(c.type);
    // All three counters get the amount, so the player's data agrees with the value passed to
    // updateAmount whichever type the case is about.
    ME->nGold = ME->nGem = ME->nLife = c.amount;
    view->updateAmount(c.amount);
    EXPECT_EQ(view->getAmountLabel()->getString(), c.text);
    if (c.type == STATUS_LIFE) {
        EXPECT_EQ(view->getTimeLabel()->isVisible(), c.countdownShown);
    } else {
        EXPECT_EQ(view->getTimeLabel(), nullptr);
    }
    auto& kv = engine::KeyValueStore::shared();
    EXPECT_EQ(kv.has("cnt_life_Player1"), c.saves);
    // The default of -1 is an amount no case uses. It keeps "0 lives were saved" apart from
    // "nothing was saved", which a default of 0 would blur.
    EXPECT_EQ(kv.getInt("cnt_life_Player1", -1), c.saves ? c.amount : -1);
}

// "FULL" appears at exactly 5. Below that the text is a fraction with the countdown, and above it
// a fraction without one: 4 gives "4/5" and a running time, 7 gives "7/5" and none.
INSTANTIATE_TEST_SUITE_P(Cases, StatusAmount,
                         ::testing::Values(AmountCase{STATUS_LIFE, 5, "FULL", false, true},
                                           AmountCase{STATUS_LIFE, 4, "4/5", true, true},
                                           AmountCase{STATUS_LIFE, 0, "0/5", true, true},
                                           // Level-up lives: no refill runs, so no countdown.
                                           AmountCase{STATUS_LIFE, 7, "7/5", false, true},
                                           AmountCase{STATUS_GOLD, 1234, "1234", false, false},
                                           AmountCase{STATUS_GEM, 120000, "120000", false, false}));

TEST_F(StatusViewTest, EachTypeRegistersItsNewestBar) {
    StatusView* gold = bar(STATUS_GOLD);
    StatusView* gem = bar(STATUS_GEM);
    StatusView* life = bar(STATUS_LIFE);
    EXPECT_EQ(StatusView::getGoldView(), gold);
    EXPECT_EQ(StatusView::getGemView(), gem);
    EXPECT_EQ(StatusView::getLifeView(), life);
    EXPECT_EQ(gold->getLocalZOrder(), 11);
    // The countdown's text before any amount has been set: updateAmount has not been called on
    // this bar.
    EXPECT_EQ(life->getTimeLabel()->getString(), "00:00");
}

// The result scene's bars go after the main scene that replaces it has registered its own.
TEST_F(StatusViewTest, AnOldBarDestroyedAfterItsReplacementKeepsTheNewPointer) {
    bar(STATUS_GOLD);
    bar(STATUS_LIFE);
    engine::Scene* next = engine::Scene::create();
    engine::Layer* nextLayer = engine::Layer::create();
    next->addChild(nextLayer);
    // The new bars are made while the old scene is still running, so for a while two bars of each
    // type exist and the pointers already name the newer ones. The old bars are destroyed only
    // after that.
    StatusView* gold = StatusView::createWithLayer(nextLayer, STATUS_GOLD, engine::Vec2(100, 1070), false);
    StatusView* life = StatusView::createWithLayer(nextLayer, STATUS_LIFE, engine::Vec2(500, 1070), false);
    app->director()->replaceScene(next);
    app->step(3);
    // Asserted first because the pointer checks prove nothing until the old bars have been
    // destroyed. Two bars left, one of gold and one of lives, means those of the first scene are
    // gone.
    ASSERT_EQ(app->findAllByType<StatusView>().size(), 2u) << "the old scene's bars are gone";
    EXPECT_EQ(StatusView::getGoldView(), gold);
    EXPECT_EQ(StatusView::getLifeView(), life);

    // The bar that is named clears the pointer when it goes.
    app->director()->replaceScene(engine::Scene::create());
    // This time the registered bars themselves go and nothing replaces them, so a pointer that was
    // not cleared would name a destroyed object.
    app->step(3);
    EXPECT_EQ(StatusView::getGoldView(), nullptr);
    EXPECT_EQ(StatusView::getLifeView(), nullptr);
}

struct TapCase {
    StatusViewType type;
    int lives;
    int shopType;  // -1: the full-lives alert instead
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << "type " << c.type << " lives " << c.lives; }

class StatusTap : public StatusViewTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(StatusTap, TheBarAndItsPlusOpenTheShopOfTheirCounter) {
    const TapCase& c = GetParam();
    ME->nLife = c.lives;
    StatusView* view = bar(c.type);
    // Both ways in are tried on the same bar in the same scene, so each pass has to close what it
    // opened or the counts of the second pass would be wrong.
    for (bool plus : {false, true}) {
        SCOPED_TRACE(plus ? "the + button" : "the bar");
        if (plus) {
            tapNode(view->getAddButton());
        } else {
            // The left end of the bar, away from "+".
            engine::Rect box =
                view->getNodeToWorldTransform().apply(engine::Rect(engine::Vec2(), view->getContentSize()));
            // The point is 30 in from the left edge at half height, taken in world coordinates.
            // The frame after it is run by hand, as app->tap delivers the tap alone.
            app->tap(engine::Vec2(box.getMinX() + 30, box.getMidY()));
            app->step();
        }
        std::vector<ShopPopup*> open = shops();
        std::vector<AlertView*> alerts = app->findAllByType<AlertView>();
        if (c.shopType < 0) {
            EXPECT_TRUE(open.empty());
            // The size is asserted before alerts[0] is read; with no alert the index would be out
            // of range.
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->getMessage(), "You already have 5 lives!");
            EXPECT_EQ(alerts[0]->getCancelButton(), nullptr);
            // The alert has no cancel button, so it is closed by calling its handler directly.
            alerts[0]->onCancel(false);
        } else {
            EXPECT_TRUE(alerts.empty());
            ASSERT_EQ(open.size(), 1u);
            EXPECT_EQ(open[0]->eType, c.shopType);
            EXPECT_TRUE(open[0]->isModal());
            // The shop goes on the layer that holds the bar, not on the bar itself.
            EXPECT_EQ(open[0]->getParent(), layer);
            open[0]->onCancel(false);
        }
        // Gives the closed popup a frame to leave the scene before the next pass counts shops and
        // alerts.
        app->step();
    }
}

// The lives bar switches at 5: with 4 or 0 it opens the shop, with 5 or 7 the alert. The message
// says 5 lives even when the player has 7.
INSTANTIATE_TEST_SUITE_P(Cases, StatusTap,
                         ::testing::Values(TapCase{STATUS_GOLD, 5, SHOP_GOLD},
                                           TapCase{STATUS_GEM, 5, SHOP_GEM},
                                           TapCase{STATUS_LIFE, 4, SHOP_LIFE},
                                           TapCase{STATUS_LIFE, 0, SHOP_LIFE}, TapCase{STATUS_LIFE, 5, -1},
                                           TapCase{STATUS_LIFE, 7, -1}));

TEST_F(StatusViewTest, AReadOnlyBarHasNoPlusAndIgnoresTaps) {
    StatusView* view = bar(STATUS_GOLD, true);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->getAddButton(), nullptr);
    tapNode(view);
    // Calls the handler directly as well, so the test does not depend on the tap reaching it: the
    // handler itself must do nothing on a read-only bar.
    view->onClick(view, STATUS_GOLD);
    app->step();
    EXPECT_TRUE(shops().empty());
}

TEST_F(StatusViewTest, ATapWhileAShopIsOpenReplacesThatShop) {
    // The result scene's embedded shop does not block the bars.
    ShopPopup* embedded = ShopPopup::createWithLayer(layer, SHOP_POWERUP, engine::Vec2(320, 548), false);
    // An embedded shop registers as the current one too, which is what the replacement below
    // starts from.
    ASSERT_EQ(ShopPopup::instance, embedded);
    StatusView* view = bar(STATUS_GEM);
    tapNode(view->getAddButton());
    std::vector<ShopPopup*> open = shops();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->eType, SHOP_GEM);
    // The pointer must name the new shop: removing the embedded one may not clear what its
    // successor has registered.
    EXPECT_EQ(ShopPopup::instance, open[0]);
}

}  // namespace
