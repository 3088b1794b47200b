// Purchases: gold and gem payments with too little and just enough, the credit table, the lives
// articles (full refill, the video life, none above full), and the real-money and video articles
// through the desktop's test store and reward clip, answered by InAppPurchase.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "platform/RewardClipPopup.h"
#include "popups/PurchaseManager.h"
#include "ui/AlertView.h"
#include "ui/StatusView.h"

using shoptest::ShopFixture;

namespace {

// Puts gold, gem and lives bars on a plain running scene, so a purchase can be checked in three
// places: the fields of ME, the key-value store and the text a player sees. The ShopFixture
// constructor has run before SetUp, so the player already holds 10 gold, 2000 gems and 5 lives,
// and a test overrides what it needs.
class PurchaseTest : public ::testing::Test, public ShopFixture {
protected:
    // runPlainScene() comes first because it also points CURRENT_LAYER at the layer on which the
    // alerts are expected to open. The lives bar is given no amount here, so a test that reads it
    // relies on the purchase to show the count.
    void SetUp() override {
        layer = runPlainScene();
        gold = StatusView::createWithLayer(layer, STATUS_GOLD, engine::Vec2(116, 1070), false);
        gem = StatusView::createWithLayer(layer, STATUS_GEM, engine::Vec2(320, 1070), false);
        life = StatusView::createWithLayer(layer, STATUS_LIFE, engine::Vec2(524, 1070), false);
        gold->updateAmount(ME->nGold);
        gem->updateAmount(ME->nGem);
    }
    PurchaseManager* shop() { return PurchaseManager::getInstance(); }
    // The index is the position within the group, not the article id that callback() takes: gem
    // article 1 is the one credited under id 5.
    const PurchaseItem& article(PayProduct group, int index) { return vPurchaseItem[group][index]; }
    // Searches the scene again on each call, so a list taken before an alert is closed must not be
    // used afterwards.
    std::vector<AlertView*> alerts() const { return app->findAllByType<AlertView>(); }
    std::string text(StatusView* view) { return view->getAmountLabel()->getString(); }
    // The default "absent" keeps a time that was never stored apart from "-1", which is stored
    // when no refill period runs.
    std::string storedTime() {
        return engine::KeyValueStore::shared().getString("LIFE_TIME_Player1", "absent");
    }

    // These belong to the scene and are not kept alive here; once the scene is replaced they must
    // not be used.
    engine::Layer* layer = nullptr;
    StatusView* gold = nullptr;
    StatusView* gem = nullptr;
    StatusView* life = nullptr;
};

struct PaymentCase {
    const char* name;
    int article;  // powerup article index
    // The balances before the purchase, in both currencies.
    int gold, gems;
    bool bought;
    // The expected message, compared only when the purchase is refused.
    const char* alert;
};

void PrintTo(const PaymentCase& c, std::ostream* os) { *os << c.name; }

class Payment : public PurchaseTest, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(Payment, PaysFromTheBalanceOrSaysWhatIsMissing) {
    const PaymentCase& c = GetParam();
    ME->nGold = c.gold;
    ME->nGem = c.gems;
    const PurchaseItem& item = article(PRODUCT_POWERUP, c.article);
    // The article's place in the shop and its power-up kind are separate numbers; the counts in ME
    // and in the store go by kind.
    int kind = item.powerUp;
    shop()->handlePurchase(item);
    if (c.bought) {
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(ME->nPowerup[kind], 1);
        EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_powerup_Player1_" + std::to_string(kind)), 1);
        // Adding both balances lets one check serve gold and gem articles alike. With 300 gems and
        // no gold, the 300 gem article must leave 0 in total.
        EXPECT_EQ(ME->nGold + ME->nGem, c.gold + c.gems - static_cast<int>(item.price));
        EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_gold_Player1"), ME->nGold);
        // Gems are stored under the "coin" key.
        EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_coin_Player1"), ME->nGem);
        EXPECT_EQ(text(gold), std::to_string(ME->nGold));
        EXPECT_EQ(text(gem), std::to_string(ME->nGem));
        return;
    }
    // A refused payment must open exactly one alert, and the checks below need it to exist before
    // they index it.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), c.alert);
    EXPECT_EQ(alerts()[0]->getCancelButton(), nullptr);
    EXPECT_EQ(alerts()[0]->getParent(), layer);
    EXPECT_EQ(ME->nGold, c.gold);
    EXPECT_EQ(ME->nGem, c.gems);
    EXPECT_EQ(ME->nPowerup[kind], 0);
    // The fixture sets the balances in memory without saving, so the key would exist only if the
    // refused purchase had saved the record.
    EXPECT_FALSE(engine::KeyValueStore::shared().has("cnt_gold_Player1"));
}

// The cases sit on both sides of a price: 300 gems buy the article and 299 do not. The refused
// gold case holds 5000 gems, which shows that one currency does not stand in for the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, Payment,
    ::testing::Values(PaymentCase{"VortexWithExactly2Gold", 2, 2, 0, true, ""},
                      PaymentCase{"VortexWith1Gold", 2, 1, 5000, false,
                                  "Oops... You don't have enough 2 golds to purchase this item."},
                      PaymentCase{"GrouperWith10Gold", 3, 10, 0, true, ""},
                      PaymentCase{"BombWith300Gems", 0, 0, 300, true, ""},
                      PaymentCase{"BombWith299Gems", 0, 50, 299, false,
                                  "Oops... You don't have enough 300 gems to purchase this item."},
                      PaymentCase{"ColorChangeWith1199Gems", 1, 0, 1199, false,
                                  "Oops... You don't have enough 1200 gems to purchase this item."}),
    [](const ::testing::TestParamInfo<PaymentCase>& info) { return info.param.name; });

struct CreditCase {
    int itemId;
    int gold, gems, powerup;  // what is added; powerup: the kind, or -1
};

void PrintTo(const CreditCase& c, std::ostream* os) { *os << "article " << c.itemId; }

class Credit : public PurchaseTest, public ::testing::WithParamInterface<CreditCase> {};

// Calls callback() directly with an article id, so no price is taken and only the credit shows.
// The starting amounts are not zero, which tells adding from overwriting: id 5 must turn 2000 gems
// into 13000.
TEST_P(Credit, CreditsTheArticleSavesAndShowsIt) {
    const CreditCase& c = GetParam();
    ME->nGold = 10;
    ME->nGem = 2000;
    ME->nLife = 3;
    shop()->callback(c.itemId);
    EXPECT_EQ(ME->nGold, 10 + c.gold);
    EXPECT_EQ(ME->nGem, 2000 + c.gems);
    EXPECT_EQ(ME->nLife, 3);
    // A powerup of -1 equals no kind, so the loop then expects each count to stay 0.
    for (int kind = 0; kind < GEM_POWERUP_COUNT; ++kind)
        EXPECT_EQ(ME->nPowerup[kind], kind == c.powerup ? 1 : 0);
    EXPECT_EQ(text(gold), std::to_string(ME->nGold));
    EXPECT_EQ(text(gem), std::to_string(ME->nGem));
    // The lives bar must show the current count even though no article in this table adds a life.
    EXPECT_EQ(text(life), "3/5");
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_gold_Player1"), ME->nGold);
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_coin_Player1"), ME->nGem);
}

// Id 9, the video life, has its own test below. Ids 14 and -1 credit nothing, yet the balances are
// still expected in the store and on the bars.
INSTANTIATE_TEST_SUITE_P(Cases, Credit,
                         ::testing::Values(CreditCase{0, 10, 0, -1}, CreditCase{1, 55, 0, -1},
                                           CreditCase{2, 320, 0, -1}, CreditCase{3, 700, 0, -1},
                                           CreditCase{4, 0, 2000, -1}, CreditCase{5, 0, 11000, -1},
                                           CreditCase{6, 0, 55000, -1}, CreditCase{7, 0, 120000, -1},
                                           CreditCase{10, 0, 0, 0}, CreditCase{11, 0, 0, 1},
                                           CreditCase{12, 0, 0, 2}, CreditCase{13, 0, 0, 3},
                                           CreditCase{14, 0, 0, -1}, CreditCase{-1, 0, 0, -1}));

// After a screen that does not announce itself, CURRENT_LAYER still names an earlier scene's
// layer, which may be gone: the alert opens on the running scene instead.
TEST_F(PurchaseTest, TheAlertOfAGoneLayerOpensOnTheRunningScene) {
    // Replacing the scene directly, not through runPlainScene(), leaves CURRENT_LAYER pointing at
    // the old layer. The steps that follow give the director time to drop the old scene.
    app->director()->replaceScene(engine::Scene::create());
    app->step(3);
    ASSERT_EQ(app->findAllByType<StatusView>().size(), 0u) << "the old layer is gone";
    ME->nGold = 0;
    shop()->handlePurchase(article(PRODUCT_POWERUP, 2));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getParent(), app->director()->getRunningScene());
}

TEST_F(PurchaseTest, AFullRefillGivesFiveLivesAndStopsThePeriod) {
    // A period 100 s old is too short to earn a life at 300 s each, so the lives can only rise
    // through the purchase. With no stored time the missing lives would count as refilled long
    // ago.
    engine::KeyValueStore::shared().setString("LIFE_TIME_Player1", std::to_string(now() - 100));
    ME->nLife = 2;
    ME->nGold = 7;
    shop()->handlePurchase(article(PRODUCT_LIFE, 0));
    EXPECT_EQ(ME->nLife, 5);
    // The refill costs 5 gold: 7 - 5 = 2.
    EXPECT_EQ(ME->nGold, 2);
    EXPECT_EQ(storedTime(), "-1");
    EXPECT_EQ(text(life), "FULL");
    EXPECT_FALSE(DesktopPlatform::isNotificationScheduled()) << "nothing to announce";
}

struct VideoCase {
    int lives, expected;
    // True when the stored start must stay as it was, because the player is still below five lives
    // after the reward.
    bool periodKept;
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.lives << " lives"; }

class VideoLife : public PurchaseTest, public ::testing::WithParamInterface<VideoCase> {};

// From 2 lives the reward gives 3 and the running period goes on. From 4 it reaches 5, so the
// period ends and "-1" is stored; from 5 nothing is added, and the period ends as well.
TEST_P(VideoLife, TheVideoRewardAddsOneLifeUpToFive) {
    const VideoCase& c = GetParam();
    std::string started = std::to_string(now() - 100);
    engine::KeyValueStore::shared().setString("LIFE_TIME_Player1", started);
    ME->nLife = c.lives;
    shop()->callback(9);
    EXPECT_EQ(ME->nLife, c.expected);
    EXPECT_EQ(storedTime(), c.periodKept ? started : "-1");
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoLife,
                         ::testing::Values(VideoCase{5, 5, false}, VideoCase{4, 5, false},
                                           VideoCase{2, 3, true}));

TEST_F(PurchaseTest, NoLivesAreSoldAboveFull) {
    ME->nLife = 7;  // level-up lives
    ME->nGold = 10;
    // Tries both the gold refill and the video article, as neither may take payment or start a
    // clip above full.
    for (int index : {0, 1}) {
        shop()->handlePurchase(article(PRODUCT_LIFE, index));
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0]->getMessage(), "You already have 5 lives!");
        // Closing the alert and stepping a frame removes it, so the next round counts just its
        // own.
        alerts()[0]->onCancel(false);
        app->step();
    }
    EXPECT_EQ(ME->nLife, 7);
    EXPECT_EQ(ME->nGold, 10);
    EXPECT_EQ(app->findByType<RewardClipPopup>(), nullptr);
}

TEST_F(PurchaseTest, RealMoneyGoesThroughTheStoreAndIsCreditedOnItsAnswer) {
    const PurchaseItem& item = article(PRODUCT_GEM, 1);  // 11000 gems for $9.99
    shop()->handlePurchase(item);
    app->step();
    EXPECT_EQ(ME->nGem, 2000) << "nothing before the store answers";
    auto* store = static_cast<AlertView*>(app->findByName("TestStore"));
    ASSERT_NE(store, nullptr);
    // The button is tapped at its place on screen, so the opening bounce has to finish first.
    settle();
    tapNode(store->getOkButton());
    app->step(2);
    // 2000 gems held plus 11000 bought.
    EXPECT_EQ(ME->nGem, 13000);
    EXPECT_EQ(text(gem), "13000");
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_coin_Player1"), 13000);
}

TEST_F(PurchaseTest, ACancelledStorePurchaseCreditsNothing) {
    shop()->handlePurchase(article(PRODUCT_GOLD, 0));
    app->step();
    auto* store = static_cast<AlertView*>(app->findByName("TestStore"));
    ASSERT_NE(store, nullptr);
    settle();
    tapNode(store->getCancelButton());
    app->step(2);
    EXPECT_EQ(ME->nGold, 10);
}

TEST_F(PurchaseTest, TheVideoArticleGivesALifeOnceTheClipHasRun) {
    DesktopPlatform::setRewardClipSeconds(0.5f);
    // setLives() also starts a refill period now, so the third life comes from the clip and not
    // from catching up.
    setLives(2);
    shop()->handlePurchase(article(PRODUCT_LIFE, 1));
    app->step();
    ASSERT_NE(app->findByType<RewardClipPopup>(), nullptr);
    EXPECT_EQ(ME->nLife, 2);
    // Runs well past the half-second clip, which leaves time for the popup to close.
    app->advance(1.5f, 0.05f);
    app->step(2);
    EXPECT_EQ(app->findByType<RewardClipPopup>(), nullptr);
    EXPECT_EQ(ME->nLife, 3);
    EXPECT_EQ(text(life), "3/5");
}

}  // namespace
