// StatusView: building the bar, its texts and its taps.
#include "ui/StatusView.h"

#include <cmath>
#include <cstdio>

#include "app/GameState.h"
#include "app/LifeManager.h"
#include "app/SecondTick.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "popups/ShopPopup.h"
#include "ui/AlertLayer.h"
#include "ui/AlertView.h"
#include "ui/WidgetFactory.h"

StatusView* StatusView::goldView = nullptr;
StatusView* StatusView::gemView = nullptr;
StatusView* StatusView::lifeView = nullptr;

namespace {

const char* const kBarImage = "Images/MainMenu/sprGameDataView";
const char* const kIcons[] = {"Images/MainMenu/iconGold", "Images/MainMenu/iconDiamond",
                              "Images/MainMenu/iconLife"};

engine::Menu* menuOn(engine::Node* parent, engine::MenuItem* item, int zOrder) {
    engine::Menu* menu = engine::Menu::createWithItems({item});
    menu->setPosition(engine::Vec2(0, 0));
    parent->addChild(menu, zOrder);
    return menu;
}

}  // namespace

StatusView*& StatusView::pointerOf(StatusViewType type) {
    switch (type) {
        case STATUS_GEM:
            return gemView;
        case STATUS_LIFE:
            return lifeView;
        default:
            return goldView;
    }
}

StatusView* StatusView::createWithLayer(engine::Node* parent, StatusViewType type,
                                        const engine::Vec2& position, bool readOnly) {
    return engine::makeAutoreleased(
        new StatusView(), [&](StatusView* v) { return v->initWithLayer(parent, type, position, readOnly); });
}

bool StatusView::initWithLayer(engine::Node* parent, StatusViewType type, const engine::Vec2& position,
                               bool readOnly) {
    std::string file = std::string(kBarImage) + ".png";
    engine::Texture* texture = engine::TextureCache::getInstance().addImage(file);
    if (!texture) {
        engine::log("StatusView: cannot load %s", file.c_str());
        return false;
    }
    initWithTexture(texture, engine::Rect(engine::Vec2(), texture->getContentSize()));
    ::setScale(this, SCALE_STRETCH);
    setPosition(position);
    if (parent) parent->addChild(this, 11);
    nType = type;
    bReadOnly = readOnly;

    engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    float rx = visible.width / DESIGN_WIDTH;
    float ry = visible.height / DESIGN_HEIGHT;
    float fit = getFitScale();
    // Children of the stretched bar take back its vertical stretch to keep their proportions.
    float aspect = rx / ry;
    auto click = [this](engine::MenuItem*) { onClick(this, nType); };

    engine::Size size = getContentSize();
    if (engine::MenuItem* whole =
            newButton(kBarImage, size.width / 2, size.height / 2, click, true, SCALE_NONE)) {
        // The whole bar is a button: a tap anywhere acts like "+" and shows the pressed tint.
        menuOn(this, whole, -1);
    }
    if (engine::Sprite* icon = newSprite(kIcons[type], 18, 64, this, 1, SCALE_NONE)) icon->setScaleY(aspect);

    auto fittedLabel = [&](const char* text, int size, float x, float y, int zOrder) {
        engine::Label* label =
            newLabel(text, "Fonts/ROBOTO-BLACK.TTF", static_cast<int>(std::floor(size * double(fit))), x, y,
                     this, zOrder, SCALE_NONE);
        if (!label) return label;
        label->setScaleX(1 / fit);
        label->setScaleY(aspect / fit);
        label->setColor(engine::Color3B(255, 255, 255));
        return label;
    };
    lblAmount = fittedLabel("0", 25, 103, 38, 0);

    if (!readOnly) {
        btnAdd = newButton("Images/MainMenu/btnAdd", 188, 18.5f, click, true, SCALE_NONE);
        if (btnAdd) {
            btnAdd->setScaleY(aspect);
            btnAdd->setName("add");
            menuOn(this, btnAdd, 0);
        }
    }

    pointerOf(type) = this;
    if (type == STATUS_LIFE) {
        lblTime = fittedLabel("00:00", 20, 109, -5, 1);
        SecondTick::start(this, [](int) {
            if (LifeManager::me) LifeManager::me->showCountdown();
        });
    }
    return true;
}

StatusView::~StatusView() {
    // Scene replacement builds the new scene before the old one goes: only the bar still named
    // by the pointer may clear it, or the new scene's bar would stop being updated.
    StatusView*& pointer = pointerOf(nType);
    if (pointer == this) pointer = nullptr;
}

void StatusView::updateAmount(int amount) {
    if (!lblAmount) return;
    char text[32];
    if (nType != STATUS_LIFE) {
        std::snprintf(text, sizeof text, "%d", amount);
        lblAmount->setString(text);
        return;
    }
    if (amount == LIFE_MAX)
        std::snprintf(text, sizeof text, "FULL");
    else
        std::snprintf(text, sizeof text, "%d/%d", amount, LIFE_MAX);
    lblAmount->setString(text);
    // Above 5 (level-up lives) no refill runs either, so there is no countdown to show.
    displayTime(amount < LIFE_MAX);
    // Before sign-in the record is nobody's yet: there is no name to save it under.
    if (!ME->szName.empty()) ME->saveGameData();
}

void StatusView::updateTime(const std::string& text) {
    if (lblTime) lblTime->setString(text);
}

void StatusView::displayTime(bool visible) {
    if (lblTime) lblTime->setVisible(visible);
}

void StatusView::onClick(engine::Ref*, int tag) {
    if (bReadOnly) return;
    playEffect("Sound/action_click.mp3");
    if (ShopPopup::instance) ShopPopup::instance->onCancel(false);
    engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    engine::Vec2 centre(visible.width / 2, visible.height / 2);
    switch (tag) {
        case STATUS_GOLD:
            ShopPopup::createWithLayer(getParent(), SHOP_GOLD, centre, true);
            break;
        case STATUS_GEM:
            ShopPopup::createWithLayer(getParent(), SHOP_GEM, centre, true);
            break;
        case STATUS_LIFE:
            // Level-ups can bring more than 5 lives; a refill would then take lives away.
            if (ME->nLife >= LIFE_MAX)
                AlertView::createWithLayer(alertLayer(), "You already have 5 lives!", 1, false, -1);
            else
                ShopPopup::createWithLayer(getParent(), SHOP_LIFE, centre, true);
            break;
        default:
            break;
    }
}
