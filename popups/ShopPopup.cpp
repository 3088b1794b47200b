// ShopPopup: the panel, the article layouts, the first-game callout and the go button.
#include "popups/ShopPopup.h"

#include <cmath>
#include <cstdio>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/LifeManager.h"
#include "app/User.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "game/Gem.h"
#include "net/HttpTools.h"
#include "popups/PurchaseManager.h"
#include "scenes/GameScene.h"
#include "ui/StatusView.h"
#include "ui/WidgetFactory.h"

// Lays out one group of shop articles on a panel and turns taps into purchases or, in the powerup
// shop, into the start of a game. initWithLayer sets the type, buildContent creates the rows from
// vPurchaseItem, and the button tags lead onClick back to an index in the same group. Purchases go
// to PurchaseManager, which returns through the static instance to refresh a powerup count. The go
// button leads through onGo and a short animation to startGame, which takes the life, saves the
// record and replaces the scene.
const char* const szPowerupInfo[GEM_POWERUP_COUNT] = {"Bomb", "Color Change", "Vortex", "Grouper"};

// Points at the popup initialised last; PurchaseManager and pressShopGoButton reach the shop
// through it, so they must test it for null.
ShopPopup* ShopPopup::instance = nullptr;

namespace {

const char* const kFont = "Fonts/ROBOTO-BLACK.TTF";
const engine::Color3B kWhite(255, 255, 255);

engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

// The menu sits at the parent's origin, so the items' positions can be given in the parent's own
// pixels.
void addMenu(engine::Node* parent, const std::vector<engine::MenuItem*>& items, int zOrder) {
    engine::Menu* menu = engine::Menu::createWithItems(items);
    menu->setPosition(engine::Vec2(0, 0));
    parent->addChild(menu, zOrder);
}

// Gives each button a menu of its own. When the button cannot be made it returns null and adds no
// menu, so callers test the result before naming it.
engine::MenuItem* addButton(engine::Node* parent, const std::string& image, float x, float y, int tag,
                            ClickCallback click, int zOrder) {
    engine::MenuItemImage* button = newButton(image, x, y, std::move(click), true, SCALE_NONE);
    if (!button) return nullptr;
    button->setTag(tag);
    addMenu(parent, {button}, zOrder);
    return button;
}

// A label of size s in panel pixels, rendered at the screen's size so its glyphs stay sharp.
engine::Label* articleLabel(const std::string& text, int size, float x, float y, engine::Node* parent,
                            int zOrder, const engine::Vec2& anchor, const engine::Color3B& color) {
    float rx = visibleSize().width / DESIGN_WIDTH;
    engine::Label* label =
        newLabel(text, kFont, static_cast<int>(size * rx), x, y, parent, zOrder, SCALE_NONE);
    if (!label) return nullptr;
    label->setScale(1 / rx);
    label->setAnchorPoint(anchor);
    label->setColor(color);
    return label;
}

// The argument's type picks the overload, and the format has to match it: a double for %f, an int
// for %d. Text beyond 31 characters is cut off.
std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string formatted(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "2k" for 2000, "120k" for 120000, "55" for 55.
std::string amountText(float amount) {
    int whole = static_cast<int>(amount);
    // The division drops the remainder: 11000 gives "11k" and 1500 would give "1k".
    return whole >= 1000 ? formatted("%dk", whole / 1000) : formatted("%d", whole);
}

// The cycle second the go button decides on, read fresh: a value a second old could let a
// player in at 108.
int currentCycleSecond() {
    GAMETIME->update();
    return GAMETIME->nCycleTime;
}

}  // namespace

ShopPopup* ShopPopup::createWithLayer(engine::Node* parent, ShopType type, const engine::Vec2& position,
                                      bool modal) {
    return engine::makeAutoreleased(
        new ShopPopup(), [&](ShopPopup* p) { return p->initWithLayer(parent, type, position, modal); });
}

ShopPopup::~ShopPopup() {
    // A newer shop may have taken the pointer before this one is destroyed, and its entry must
    // survive.
    if (instance == this) instance = nullptr;
}

bool ShopPopup::initWithLayer(engine::Node* parent, ShopType type, const engine::Vec2& position, bool modal) {
    if (!PopupBase::initWithLayer(parent, "Images/Shop/shop_bg", 10, modal)) return false;
    setName("ShopPopup");
    // Whatever already runs on the panel is stopped first, so that it cannot change the scale set
    // next; the animation is then started anew.
    panel->stopAllActions();
    panel->setScale(getFitScale());
    animation(panel);
    panel->setPosition(position);
    // Type and position have to be set before buildContent: the type chooses the articles, and the
    // first-game dimming is placed from the panel's position.
    eType = type;
    // The embedded shop shows its articles on an invisible panel.
    if (!modal) panel->setOpacity(0);
    if (modal) {
        addButton(
            panel, "Images/Shop/btn_close", 500, 667, SHOP_TAG_CLOSE,
            [this](engine::MenuItem*) { onClick(this, SHOP_TAG_CLOSE); }, 1);
    }
    buildContent();
    // Set only once the content stands, so whoever comes through the pointer finds the labels and
    // the go button already made.
    instance = this;
    return true;
}

void ShopPopup::buildContent() {
    // The powerup shop takes the default branch below and keeps this title.
    const char* title = "Select Up to 3 Magic Powerups";
    switch (eType) {
        case SHOP_GOLD:
            title = "Add Golds";
            newSprite("Images/Shop/icon_add_gold", 375, 96, panel, 1, SCALE_NONE);
            break;
        case SHOP_GEM:
            title = "Add Gems";
            newSprite("Images/Shop/icon_add_coins", 375, 96, panel, 1, SCALE_NONE);
            break;
        case SHOP_LIFE:
            title = "Add Lives";
            newSprite("Images/Shop/panda_hearts", 329, 108, panel, 1, SCALE_NONE);
            break;
        default:
            break;
    }
    engine::log("%d", static_cast<int>(eType));
    // Must be set before any article is built: the tags are counted up from it, and onClick
    // subtracts it again.
    nItemTagBase = SHOP_TAG_FIRST_ITEM;

    bool firstGame = eType == SHOP_POWERUP && ME->bFirstPlaying;
    if (eType == SHOP_LIFE) {
        buildLifeButtons();
    } else if (eType >= 0 && eType < static_cast<int>(vPurchaseItem.size())) {
        // The type doubles as the group index, hence the bounds check above; a type without a
        // group leaves the panel without articles.
        const std::vector<PurchaseItem>& group = vPurchaseItem[eType];
        for (size_t i = 0; i < group.size(); ++i) {
            int index = static_cast<int>(i);
            // Rows run downwards: powerups at 472, 362, 252 and so on, gold and gems at 502, 407,
            // 312.
            float y = eType == SHOP_POWERUP ? 472 - 110 * index : 502 - 95 * index;
            // The free Color Change of the first game stays bright above the dimming.
            int zOrder = firstGame && index == 1 ? 5 : 1;
            vArticles.push_back(buildArticle(group[i], index, y, zOrder));
        }
    }

    // The embedded shop gets no title, so lblTitle stays null there.
    if (isModal()) {
        lblTitle = newLabel(title, kFont, 40, 289, 592, panel, 0, SCALE_NONE);
        if (lblTitle) {
            lblTitle->setColor(engine::Color3B(50, 115, 147));
            lblTitle->setHorizontalAlignment(engine::TextHAlignment::Center);
            lblTitle->setVerticalAlignment(engine::TextVAlignment::Center);
            lblTitle->setDimensions(engine::Size(500, 0));
        }
    }

    if (eType != SHOP_POWERUP) return;
    if (firstGame) buildFirstGameCallout();
    // Only a modal powerup shop has a go button; elsewhere btnGo stays null, which
    // pressShopGoButton relies on.
    if (isModal()) {
        btnGo = addButton(
            panel, "Images/Game/GUI/btn_go", 293, 27, SHOP_TAG_GO,
            [this](engine::MenuItem*) { onClick(this, SHOP_TAG_GO); }, 3);
        if (btnGo) btnGo->setName("go");
    }
}

void ShopPopup::buildLifeButtons() {
    // The tag is read at the tap, so it can be set after the button is made. Tags 3 and 4 become
    // indices 0 and 1, so the life group must hold the refill first and the video second.
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    std::vector<engine::MenuItem*> items;
    if (auto* refill = newButton("Images/Shop/btn_refill", 289, 443, click, true, SCALE_NONE)) {
        refill->setTag(nItemTagBase);
        refill->setName("refill");
        items.push_back(refill);
    }
    if (auto* video = newButton("Images/Shop/btn_life_video", 289, 300, click, true, SCALE_NONE)) {
        video->setTag(nItemTagBase + 1);
        video->setName("video");
        items.push_back(video);
    }
    addMenu(panel, items, 1);
}

void ShopPopup::buildFirstGameCallout() {
    // Covers the whole screen; placed in the panel's own pixels, whose scale is the fit scale.
    engine::Size visible = visibleSize();
    // Screen lengths are divided by the fit scale because the dimming is a child of the scaled
    // panel. With fit 1.5, a screen 960 wide, a panel 580 wide and its centre at 480, the layer is
    // 640 wide and starts at 290 - 320 = -30. On screen that is 45 left of the panel's edge at 45,
    // so exactly 0.
    float fit = getFitScale();
    engine::Size content = panel->getContentSize();
    engine::Vec2 centre = panel->getPosition();
    auto* dim =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), visible.width / fit, visible.height / fit);
    dim->setPosition(content.width / 2 - centre.x / fit, content.height / 2 - centre.y / fit);
    dim->setName("dimming");
    // Order 2 covers the ordinary articles at 1 but stays under the callout and the go button at 3
    // and the highlighted article at 5.
    panel->addChild(dim, 2);
    if (engine::Sprite* callout =
            newSprite("Images/Game/GUI/popupFreePowerup", 293, 402, panel, 3, SCALE_NONE)) {
        callout->setAnchorPoint(engine::Vec2(0.5f, 0));
        callout->setName("callout");
    }
}

engine::Sprite* ShopPopup::buildArticle(const PurchaseItem& item, int index, float y, int zOrder) {
    const char* background = eType == SHOP_POWERUP ? "Images/Shop/bg_item_brown" : "Images/Shop/bg_item_gem";
    engine::Sprite* article = newSprite(background, 555, y, panel, zOrder, SCALE_NONE);
    if (!article) {
        // Keep the article usable without its picture (newSprite has logged the failure).
        article = engine::Sprite::create();
        article->setContentSize(engine::Size(500, 90));
        article->setPosition(555, y);
        panel->addChild(article, zOrder);
    }
    // Anchored at the middle of its right edge, so 555 is where each row ends whatever the
    // picture's width.
    article->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
    int tag = nItemTagBase + index;
    article->setTag(tag);
    // The tag is captured by value, so each row's button keeps its own number: row 1 gets tag 4,
    // which onClick turns back into index 1.
    ClickCallback buy = [this, tag](engine::MenuItem*) { onClick(this, tag); };
    if (eType == SHOP_POWERUP)
        buildPowerupArticle(article, item, index, buy);
    else
        buildCurrencyArticle(article, item, index, buy);
    return article;
}

void ShopPopup::buildPowerupArticle(engine::Sprite* article, const PurchaseItem& item, int index,
                                    ClickCallback buy) {
    int kind = item.powerUp;
    // The kind indexes both the owned counts and the names, so an article with a kind out of range
    // is left empty.
    if (kind < 0 || kind >= GEM_POWERUP_COUNT) return;
    newSprite("Images/Shop/" + Gem::getPowerupByString(item.powerUp) + "_active", -26, 43, article, 0,
              SCALE_NONE);
    newSprite("Images/Shop/sprBadge", 20, 90, article, 0, SCALE_NONE);
    // The labels are stored by row, not by kind, and the row comes from the group's length, so it
    // needs a check of its own.
    if (index < GEM_POWERUP_COUNT) {
        lblCount[index] = articleLabel(formatted("%d", ME->nPowerup[kind]), 20, 20, 90, article, 1,
                                       engine::Vec2(0.5f, 0.5f), kWhite);
    }
    if (engine::MenuItem* button =
            addButton(article, "Images/Shop/btn_add_big", 432, 43, article->getTag(), buy, 1))
        button->setName("buy");
    const char* currency = item.payThing == PAY_GEM ? "Images/Shop/icon_coin" : "Images/Shop/icon_gold";
    newSprite(currency, 375, 26, article, 0, SCALE_NONE);
    // Anchored at its right edge, so longer prices grow to the left, away from the currency icon
    // at 375.
    if (auto* price = articleLabel(formatted("%d", static_cast<int>(item.price)), 30, 356, 25, article, 0,
                                   engine::Vec2(1.0f, 0.5f), kWhite))
        price->setName("price");
    if (auto* name = articleLabel(szPowerupInfo[kind], 30, 80, 41, article, 0, engine::Vec2(0, 0.5f), kWhite))
        name->setName("name");
}

void ShopPopup::buildCurrencyArticle(engine::Sprite* article, const PurchaseItem& item, int index,
                                     ClickCallback buy) {
    if (engine::MenuItem* button =
            addButton(article, "Images/Shop/btn_shop", 483, 39, article->getTag(), buy, 1))
        button->setName("buy");
    if (auto* price = articleLabel(formatted("$%0.02f", static_cast<double>(item.price)), 30, 326, 25,
                                   article, 0, engine::Vec2(0, 0.5f), kWhite))
        price->setName("price");
    const char* picture = eType == SHOP_GOLD ? "Images/Shop/gold%d" : "Images/Shop/coin%d";
    // The pictures are numbered from 1: row 0 of the gold shop shows gold1.
    newSprite(formatted(picture, index + 1), 133, 41, article, 1, SCALE_NONE);
    if (auto* amount = articleLabel(amountText(item.amount), 40, 293, 39, article, 2,
                                    engine::Vec2(1.0f, 0.5f), engine::Color3B(125, 58, 0)))
        amount->setName("amount");
    if (index == 2) {
        if (engine::Sprite* popular = newSprite("Images/Shop/sprPopular", 10, 41, article, 1, SCALE_NONE))
            popular->setName("popular");
    }
}

// Called after a powerup is credited. The null test covers shops without count labels and rows
// that were never built.
void ShopPopup::updatePowerup(int index) {
    // The powerup articles are in kind order, so the article index is the kind.
    if (index < 0 || index >= GEM_POWERUP_COUNT || !lblCount[index]) return;
    lblCount[index]->setString(formatted("%d", ME->nPowerup[index]));
}

// Everything is decided by the tag; the sender is ignored. Close and go are handled before the
// articles, so a group may hold at most seven articles: an eighth would get tag 10, which is go.
void ShopPopup::onClick(engine::Ref*, int tag) {
    if (tag == SHOP_TAG_CLOSE) {
        onCancel(false);
        return;
    }
    if (tag == SHOP_TAG_GO) {
        playEffect("Sound/action_click.mp3");
        onGo();
        return;
    }
    int index = tag - nItemTagBase;
    if (eType < 0 || eType >= static_cast<int>(vPurchaseItem.size())) return;
    const std::vector<PurchaseItem>& group = vPurchaseItem[eType];
    if (index < 0 || index >= static_cast<int>(group.size())) return;
    playEffect("Sound/action_click.mp3");
    PurchaseManager::getInstance()->handlePurchase(group[index]);
}

void ShopPopup::onGo() {
    // One go takes one life: a second tap while the life flies off does nothing.
    if (bStarting) return;
    // Tested before bStarting is set, so a refused tap leaves the button usable for a later cycle.
    // Second 107 still passes and 108 does not.
    int second = currentCycleSecond();
    if (second > SHOP_LAST_GO_SECOND) {
        engine::log("Go at cycle second %d: the game can no longer be joined", second);
        return;
    }
    bStarting = true;
    // In the first game the life rises from higher up, otherwise from the go button's place. The
    // flag is read here because startGame clears it.
    engine::Vec2 from = ME->bFirstPlaying ? engine::Vec2(293, 490) : engine::Vec2(293, 27);
    engine::Sprite* life = newSprite("Images/MainMenu/iconLife2", from.x, from.y, panel, 6, SCALE_NONE);
    // Without the picture there is no flight to wait for, so the game starts at once.
    if (!life) {
        startGame();
        return;
    }
    life->setName("flyingLife");
    float fit = getFitScale();
    if (engine::Label* minus =
            newLabel("-1", kFont, static_cast<int>(30 * fit), 40, 40, life, 1, SCALE_NONE)) {
        minus->setScale(1 / fit);
        minus->setColor(kWhite);
    }
    // Rising and shrinking run together for half a second, and only then is the game started and
    // the popup closed. The callbacks use this, so the popup must live until the sequence ends.
    life->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveBy::create(0.5f, engine::Vec2(0, 100)),
                              engine::ScaleTo::create(0.5f, 0)),
        engine::CallFunc::create([this] { startGame(); }), engine::CallFunc::create([this, life] {
            life->stopAllActions();
            onCancel(false);
        })));
}

void ShopPopup::startGame() {
    // The manager exists before the life goes, so its catch-up never counts this life back.
    LifeManager::getInstance()->takeLife();
    // The lives bar shows the new count and saves the record; without one the record is saved
    // below all the same.
    if (StatusView* view = StatusView::getLifeView()) view->updateAmount(ME->nLife);
    // Cleared before the save, so the next powerup shop opens without the callout and the dimming.
    ME->bFirstPlaying = false;
    ME->saveGameData();
    HttpTools::cancelAllRequest();
    engine::Director::getInstance()->replaceScene(GameScene::createScene());
}

bool pressShopGoButton() {
    ShopPopup* shop = ShopPopup::instance;
    // An embedded powerup shop is refused here too, since it has no go button.
    if (!shop || shop->eType != SHOP_POWERUP || !shop->getGoButton()) return false;
    shop->getGoButton()->activate();
    // activate leads through onClick to onGo, so the flag shows whether the tap was accepted. It
    // is false when the cycle second was too late, and stays true for a further press during the
    // flight.
    return shop->isStartingGame();
}
