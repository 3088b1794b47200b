// The shop popup: every type's articles with their places, texts and pictures, the embedded
// (not modal) shop, the first game's dimming and callout, buying from an article, and the go
// button around its cycle-second limit: the life it takes, the record it saves, the game it
// opens, and one life only for a double tap.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShopFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "ui/AlertView.h"
#include "ui/StatusView.h"

using shoptest::ShopFixture;

namespace {

// The result is null both when no node has the name and when the node that has it is not a Label,
// because dynamic_cast passes a null pointer through. Callers assert the result before they read
// its text.
engine::Label* labelNamed(engine::Node* parent, const std::string& name) {
    engine::Node* found = nullptr;
    parent->enumerate([&](engine::Node* n) {
        if (n->getName() != name) return false;
        found = n;
        return true;
    });
    return dynamic_cast<engine::Label*>(found);
}

bool hasChildNamed(engine::Node* parent, const std::string& name) {
    bool found = false;
    // The lambda assigns and returns in one expression. Since found is overwritten on each visit,
    // the answer holds only because returning true ends the walk; if it went on, the next node
    // would set found back to false.
    parent->enumerate([&](engine::Node* n) { return found = n->getName() == name; });
    return found;
}

class ShopPopupTest : public ::testing::Test, public ShopFixture {
protected:
    void SetUp() override {
        // The flag is a static local, so the animations load once per process. ShopArticles and
        // ShopGo inherit this SetUp and share the same flag, whichever suite runs first.
        static bool animations = false;
        if (!animations) {
            loadAnimation();  // the game scene's gems
            animations = true;
        }
        layer = runPlainScene();
    }
    // Places the shop at the middle of the 640 by 1136 scene and lets it settle before handing it
    // back, so tests look at an opened popup and not at one still arriving.
    ShopPopup* open(ShopType type, bool modal = true) {
        ShopPopup* shop = ShopPopup::createWithLayer(layer, type, engine::Vec2(320, 568), modal);
        settle();
        return shop;
    }
    engine::Layer* layer = nullptr;
};

// The three lists run in parallel: entry i of each describes article i. The test compares only the
// length of ys with the article count, so a new case must give amounts and prices at least as many
// entries, or the loop reads past their end.
struct ArticleCase {
    ShopType type;
    const char* title;
    // Listed from the top article down, so the values fall: by 110 for the powerups (472, 362,
    // 252, 142) and by 95 for gold and gems (502, 407, 312, 217).
    std::vector<float> ys;
    std::vector<std::string> amounts;  // the gold and gem shops' amounts, the powerups' names
    std::vector<std::string> prices;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArticleCase. Without it a failing case would be printed as raw bytes instead of its title.
void PrintTo(const ArticleCase& c, std::ostream* os) { *os << c.title; }

class ShopArticles : public ShopPopupTest, public ::testing::WithParamInterface<ArticleCase> {};

TEST_P(ShopArticles, ShowEveryArticleOfTheGroupWithItsTexts) {
    const ArticleCase& c = GetParam();
    ShopPopup* shop = open(c.type);
    EXPECT_EQ(ShopPopup::instance, shop);
    EXPECT_EQ(shop->getLocalZOrder(), 10);
    ASSERT_NE(shop->getTitleLabel(), nullptr);
    EXPECT_EQ(shop->getTitleLabel()->getString(), c.title);
    const auto& articles = shop->getArticles();
    // This has to be an ASSERT: the loop below indexes the expected lists by article, and a
    // surplus article would read beyond them. For the life shop both sizes are 0 and the loop does
    // not run.
    ASSERT_EQ(articles.size(), c.ys.size());
    for (size_t i = 0; i < articles.size(); ++i) {
        SCOPED_TRACE("article " + std::to_string(i));
        engine::Sprite* article = articles[i];
        // Article tags start at 3, so the four articles carry 3 to 6. The purchase test below
        // finds its buy button with the same offset.
        EXPECT_EQ(article->getTag(), 3 + static_cast<int>(i));
        EXPECT_FLOAT_EQ(article->getPositionX(), 555);
        EXPECT_FLOAT_EQ(article->getPositionY(), c.ys[i]);
        // The anchor is the middle of the right edge, so the x of 555 above is where each article
        // ends, however wide its picture is.
        EXPECT_EQ(article->getAnchorPoint(), engine::Vec2(1.0f, 0.5f));
        bool powerup = c.type == SHOP_POWERUP;
        // A powerup article labels itself with a name where the gold and gem articles show an
        // amount. Both are compared with the amounts list, which holds names in the powerup case.
        engine::Label* amount = labelNamed(article, powerup ? "name" : "amount");
        engine::Label* price = labelNamed(article, "price");
        ASSERT_TRUE(amount && price);
        EXPECT_EQ(amount->getString(), c.amounts[i]);
        EXPECT_EQ(price->getString(), c.prices[i]);
        // Only the third article of the gold and gem shops has the mark, that is 320 golds or 55k
        // gems, each at $49.99. No powerup article may have it.
        EXPECT_EQ(hasChildNamed(article, "popular"), !powerup && i == 2);
        EXPECT_TRUE(hasChildNamed(article, "buy"));
    }
    EXPECT_EQ(shop->getGoButton() != nullptr, c.type == SHOP_POWERUP);
}

// Gold and gems cost the same place by place, so both cases use this one list.
const std::vector<std::string> kMoney = {"$1.99", "$9.99", "$49.99", "$99.99"};

// The life case has empty lists on purpose: it still checks the title, the z-order and the missing
// go button, and requires that there are no articles. What that shop shows instead has its own
// test below.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopArticles,
    ::testing::Values(
        ArticleCase{SHOP_POWERUP,
                    "Select Up to 3 Magic Powerups",
                    {472, 362, 252, 142},
                    {"Bomb", "Color Change", "Vortex", "Grouper"},
                    {"300", "1200", "2", "3"}},
        ArticleCase{SHOP_GOLD, "Add Golds", {502, 407, 312, 217}, {"10", "55", "320", "700"}, kMoney},
        ArticleCase{SHOP_GEM, "Add Gems", {502, 407, 312, 217}, {"2k", "11k", "55k", "120k"}, kMoney},
        ArticleCase{SHOP_LIFE, "Add Lives", {}, {}, {}}));

TEST_F(ShopPopupTest, TheLifeShopHasTheRefillAndTheVideoButtons) {
    ShopPopup* shop = open(SHOP_LIFE);
    EXPECT_TRUE(shop->getArticles().empty());
    engine::Node* refillButton = app->findByName("refill");
    engine::Node* videoButton = app->findByName("video");
    ASSERT_TRUE(refillButton && videoButton);
    // The two buttons take tags 3 and 4, the same numbers the first two articles have in the other
    // shops, so a tag means something only together with the shop's type.
    EXPECT_EQ(refillButton->getTag(), 3);
    EXPECT_EQ(videoButton->getTag(), 4);
    EXPECT_EQ(refillButton->getPosition(), engine::Vec2(289, 443));
    EXPECT_EQ(videoButton->getPosition(), engine::Vec2(289, 300));
}

TEST_F(ShopPopupTest, PowerupArticlesShowTheOwnedCountsAndTheirCurrency) {
    // Set before the shop opens, since the labels are compared right afterwards with no update in
    // between. The bomb's count is left alone and must read 0.
    ME->nPowerup[POWERUP_BLACKHOLE] = 3;
    ShopPopup* shop = open(SHOP_POWERUP);
    EXPECT_EQ(shop->lblCount[POWERUP_BOMB]->getString(), "0");
    EXPECT_EQ(shop->lblCount[POWERUP_BLACKHOLE]->getString(), "3");
    // Buying one from its article updates the count at once.
    ME->nGold = 10;
    // Each article has a child named "buy", so the name alone would match the first one found. The
    // tag, 3 plus the powerup's type, picks the right article.
    tapNode(app->find(
        [&](engine::Node* n) { return n->getName() == "buy" && n->getTag() == 3 + POWERUP_BLACKHOLE; }));
    // The price of 2 takes the gold from 10 to 8. The owned count goes from 3 to 4 both in the
    // player's data and on the label of the shop that is still open.
    EXPECT_EQ(ME->nGold, 8);
    EXPECT_EQ(ME->nPowerup[POWERUP_BLACKHOLE], 4);
    EXPECT_EQ(shop->lblCount[POWERUP_BLACKHOLE]->getString(), "4");
}

TEST_F(ShopPopupTest, TheEmbeddedShopHasNoFrameCloseTitleOrGo) {
    ShopPopup* shop = open(SHOP_POWERUP, false);
    EXPECT_FALSE(shop->isModal());
    // The panel of an embedded shop still exists but has opacity 0, so code that reaches through
    // getPanel() keeps working in both modes.
    EXPECT_EQ(shop->getPanel()->getOpacity(), 0);
    EXPECT_EQ(shop->getArticles().size(), 4u);
    EXPECT_EQ(shop->getTitleLabel(), nullptr);
    EXPECT_EQ(shop->getGoButton(), nullptr);
    EXPECT_EQ(app->findByTag(SHOP_TAG_CLOSE), nullptr);
    // An embedded shop is not counted as a popup, though it is a ShopPopup like the modal one.
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
}

TEST_F(ShopPopupTest, TheCloseButtonClosesTheShop) {
    open(SHOP_GOLD);
    tapNode(app->findByTag(SHOP_TAG_CLOSE));
    // Two separate things have to go: the class-wide pointer and the node in the scene. Checking
    // only one would miss a dangling pointer or a shop left on screen.
    EXPECT_EQ(ShopPopup::instance, nullptr);
    EXPECT_TRUE(app->findAllByType<ShopPopup>().empty());
}

TEST_F(ShopPopupTest, TheFirstGameDimsEverythingButTheFreePowerup) {
    ME->bFirstPlaying = true;
    ShopPopup* shop = open(SHOP_POWERUP);
    engine::Node* dim = shop->getPanel()->getChildByName("dimming");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getLocalZOrder(), 2);
    // The dimming is a child of the panel, so its own rectangle says nothing about the screen.
    // Taken to world coordinates it must span 0 to 640 and 0 to 1136, with half a unit allowed for
    // rounding.
    engine::Rect covered =
        dim->getNodeToWorldTransform().apply(engine::Rect(engine::Vec2(), dim->getContentSize()));
    EXPECT_NEAR(covered.getMinX(), 0, 0.5f);
    EXPECT_NEAR(covered.getMinY(), 0, 0.5f);
    EXPECT_NEAR(covered.getMaxX(), 640, 0.5f);
    EXPECT_NEAR(covered.getMaxY(), 1136, 0.5f);
    const auto& articles = shop->getArticles();
    // The dimming sits at z-order 2, so an article shows bright only above 2. That must hold for
    // index 1, Color Change, and for no other: the rest have to be at 2 or lower.
    for (size_t i = 0; i < articles.size(); ++i)
        EXPECT_EQ(articles[i]->getLocalZOrder() > 2, i == 1) << "only Color Change stays bright";
    engine::Node* callout = shop->getPanel()->getChildByName("callout");
    ASSERT_NE(callout, nullptr);
    EXPECT_EQ(callout->getPosition(), engine::Vec2(293, 402));
    // The order compared is that of the button's parent, since the button's own z-order counts
    // only among its siblings.
    EXPECT_GT(shop->getGoButton()->getParent()->getLocalZOrder(), 2) << "go stays above the dimming";

    ME->bFirstPlaying = false;
    // The first shop is closed before another is opened with the flag off, so the missing dimming
    // is checked on a newly built panel.
    shop->onCancel(false);
    EXPECT_EQ(open(SHOP_POWERUP)->getPanel()->getChildByName("dimming"), nullptr);
}

// starts is both the expected answer of the button press and the choice between the two halves of
// the test: refused with nothing changed, or accepted and followed into the game.
struct GoCase {
    int cycleSecond;
    bool starts;
};

void PrintTo(const GoCase& c, std::ostream* os) { *os << "second " << c.cycleSecond; }

class ShopGo : public ShopPopupTest, public ::testing::WithParamInterface<GoCase> {};

TEST_P(ShopGo, GoTakesALifeAndStartsTheGameUntilSecond107) {
    const GoCase& c = GetParam();
    ME->nLife = 5;
    // The lives bar is needed here to show when the life is taken. It reads "FULL" at 5 and must
    // still do so while the life is in flight.
    StatusView* lives = StatusView::createWithLayer(layer, STATUS_LIFE, engine::Vec2(524, 1070), false);
    lives->updateAmount(5);
    open(SHOP_POWERUP);
    setCycleSecond(c.cycleSecond);
    EXPECT_EQ(pressShopGoButton(), c.starts);
    // After 0.3 s an accepted press is in mid-flight: the life is visible and not yet deducted.
    // The further 0.4 s below goes past the end of the flight, 0.7 s in total.
    app->advance(0.3f, 0.05f);
    if (!c.starts) {
        EXPECT_EQ(app->findByName("flyingLife"), nullptr);
        // A refused press is watched for 1.3 s altogether, longer than an accepted one needs to
        // open the game, so a start that is merely late would be caught.
        app->advance(1.0f, 0.05f);
        EXPECT_NE(ShopPopup::instance, nullptr);
        EXPECT_EQ(ME->nLife, 5);
        EXPECT_EQ(app->findByType<GameScene>(), nullptr);
        return;
    }
    engine::Node* flying = app->findByName("flyingLife");
    ASSERT_NE(flying, nullptr);
    EXPECT_GT(flying->getPositionY(), 27) << "the life rises from the go button";
    EXPECT_EQ(lives->getAmountLabel()->getString(), "FULL") << "not taken before the animation ends";
    app->advance(0.4f, 0.05f);
    app->step(2);
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
    EXPECT_EQ(ShopPopup::instance, nullptr);
    EXPECT_EQ(ME->nLife, 4);
    EXPECT_FALSE(ME->bFirstPlaying);
    auto& kv = engine::KeyValueStore::shared();
    EXPECT_EQ(kv.getInt("cnt_life_Player1"), 4);
    // The default is true so that a key that was never written fails the check; with false as
    // default a missing record would pass unnoticed.
    EXPECT_FALSE(kv.getBool("IS_FIRSTPLAYING", true));
    EXPECT_EQ(kv.getString("LIFE_TIME_Player1"), std::to_string(now())) << "the refill starts now";
    EXPECT_EQ(DesktopPlatform::getNotificationDueTime(), now() + 300);
}

// 107 and 108 are the two sides of the limit: the last second that starts a game and the first
// that refuses. The other values lie well inside each range.
INSTANTIATE_TEST_SUITE_P(Cases, ShopGo,
                         ::testing::Values(GoCase{26, true}, GoCase{107, true}, GoCase{108, false},
                                           GoCase{110, false}, GoCase{145, false}));

TEST_F(ShopPopupTest, TheFirstGamesLifeFliesFromTheCallout) {
    ME->bFirstPlaying = true;
    setLives(3);
    open(SHOP_POWERUP);
    ASSERT_TRUE(pressShopGoButton());
    // One frame only, because the life moves from the start. Its height is therefore checked as a
    // range, 490 up to 500, while x must stay at 293, the callout's x in the dimming test.
    app->step();
    engine::Node* flying = app->findByName("flyingLife");
    ASSERT_NE(flying, nullptr);
    EXPECT_NEAR(flying->getPositionX(), 293, 0.01f);
    EXPECT_GE(flying->getPositionY(), 490);
    EXPECT_LT(flying->getPositionY(), 500);
}

TEST_F(ShopPopupTest, ADoubleTapOnGoTakesOneLife) {
    setLives(3);
    open(SHOP_POWERUP);
    // The pointer is fetched once and tapped twice. Both taps come before the clock is advanced,
    // so the second arrives while the first life is still on its way; 3 lives must become 2, not
    // 1.
    engine::MenuItem* go = ShopPopup::instance->getGoButton();
    tapNode(go);
    tapNode(go);
    app->advance(1.0f, 0.05f);
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
    EXPECT_EQ(ME->nLife, 2);
}

TEST_F(ShopPopupTest, GoWithoutALivesBarStillSavesTheRecord) {
    setLives(2);
    // A lives bar writes the record when its amount is updated. Asserting that there is none makes
    // sure the saved value below comes about without that help.
    ASSERT_EQ(StatusView::getLifeView(), nullptr);
    open(SHOP_POWERUP);
    ASSERT_TRUE(pressShopGoButton());
    app->advance(1.0f, 0.05f);
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
    EXPECT_EQ(ME->nLife, 1);
    EXPECT_EQ(engine::KeyValueStore::shared().getInt("cnt_life_Player1"), 1);
}

TEST_F(ShopPopupTest, NoGoWithoutAnOpenPowerupShop) {
    // The helper answers false for different reasons: here no shop is open at all, then a gold
    // shop is open that has no go button. In ShopGo the button exists and the press itself is
    // refused.
    EXPECT_FALSE(pressShopGoButton());
    open(SHOP_GOLD);
    EXPECT_FALSE(pressShopGoButton());
}

}  // namespace
