// ShopPopup: one group of the shop's articles on a panel. The powerup shop is also the doorway
// into a game: its go button takes a life and opens the game scene while the shared game can
// still be joined. The gold, gem and life shops are opened from the status bars; the result
// screen embeds a powerup shop without its frame (not modal).
#pragma once
#include <vector>

#include "app/GameData.h"
#include "engine/math/Geometry.h"
#include "game/GemTypes.h"
#include "ui/PopupBase.h"
#include "ui/WidgetFactory.h"

namespace engine {
class Label;
class Menu;
class MenuItem;
class Sprite;
}  // namespace engine

// The value is also the article group of vPurchaseItem.
enum ShopType {
    SHOP_POWERUP = 0,
    SHOP_GOLD = 1,
    SHOP_GEM = 2,
    SHOP_LIFE = 3,
};

// The powerups' names as the shop shows them, by kind.
extern const char* const szPowerupInfo[GEM_POWERUP_COUNT];

// The last cycle second at which go still starts the shared game.
constexpr int SHOP_LAST_GO_SECOND = 107;

// Button tags: 1 close, 3.. the articles (life shop: 3 refill, 4 video), 10 go.
enum ShopTag {
    SHOP_TAG_CLOSE = 1,
    SHOP_TAG_FIRST_ITEM = 3,
    SHOP_TAG_GO = 10,
};

class ShopPopup : public PopupBase {
public:
    static ShopPopup* createWithLayer(engine::Node* parent, ShopType type, const engine::Vec2& position,
                                      bool modal);
    bool initWithLayer(engine::Node* parent, ShopType type, const engine::Vec2& position, bool modal);

    // Shows the owned count of powerup article `index` from the player record.
    void updatePowerup(int index);
    void onClick(engine::Ref* sender, int tag);

    // The shop popup open now, or null.
    static ShopPopup* instance;

    ShopType eType = SHOP_POWERUP;
    engine::Label* lblCount[GEM_POWERUP_COUNT] = {};
    int nItemTagBase = SHOP_TAG_FIRST_ITEM;

    // The article sprites in display order (the life shop's two buttons are not articles).
    const std::vector<engine::Sprite*>& getArticles() const { return vArticles; }
    engine::MenuItem* getGoButton() const { return btnGo; }
    engine::Label* getTitleLabel() const { return lblTitle; }
    // True once go was accepted: the life is being taken and the game is about to open.
    bool isStartingGame() const { return bStarting; }

    ~ShopPopup() override;

protected:
    ShopPopup() = default;

private:
    void buildContent();
    void buildLifeButtons();
    engine::Sprite* buildArticle(const PurchaseItem& item, int index, float y, int zOrder);
    void buildPowerupArticle(engine::Sprite* article, const PurchaseItem& item, int index, ClickCallback buy);
    void buildCurrencyArticle(engine::Sprite* article, const PurchaseItem& item, int index,
                              ClickCallback buy);
    void buildFirstGameCallout();
    void onGo();
    void startGame();

    std::vector<engine::Sprite*> vArticles;
    engine::MenuItem* btnGo = nullptr;
    engine::Label* lblTitle = nullptr;
    bool bStarting = false;
};

// Presses the go button of the open powerup shop as a tap would (scripted players). False when
// no modal powerup shop is open.
bool pressShopGoButton();
