// PurchaseManager: payments, the platform's store and reward clip, and the credit table.
#include "popups/PurchaseManager.h"

#include <algorithm>
#include <cstdio>

#include "app/GameState.h"
#include "app/LifeManager.h"
#include "app/User.h"
#include "bridge/BridgeCallbacks.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "popups/ShopPopup.h"
#include "ui/AlertLayer.h"
#include "ui/AlertView.h"
#include "ui/StatusView.h"

namespace {

// What the gold articles 0-3 and the gem articles 4-7 add.
constexpr int kGoldCredit[] = {10, 55, 320, 700};
// Indexed by article id minus kItemFirstGem: id 6 is entry 2, which adds 55000 gems.
constexpr int kGemCredit[] = {2000, 11000, 55000, 120000};
// These ids split the articles into ranges that callback tests in rising order. The credit tables
// must have as many entries as their ranges have ids, four each.
constexpr int kItemFirstGem = 4;
constexpr int kItemFullLives = 8;
constexpr int kItemOneLife = 9;
constexpr int kItemFirstPowerup = 10;

}  // namespace

PurchaseManager* PurchaseManager::me = nullptr;

PurchaseManager* PurchaseManager::getInstance() {
    if (!me) {
        me = new PurchaseManager();
        // Installed together with the instance, so a store answer ends in the same callback as a
        // gold or gem purchase. The lambda captures nothing and looks the manager up for each
        // answer.
        BridgeCallbacks::onInAppPurchase = [](int itemId) {
            PurchaseManager::getInstance()->callback(itemId);
        };
    }
    return me;
}

// Gold and gem prices are settled before this returns. Money and video only send a request, and
// the goods are credited when the platform's answer reaches callback.
void PurchaseManager::handlePurchase(const PurchaseItem& item) {
    // Lives cannot be bought above full: the refill would take level-up lives away and the
    // player would pay for nothing.
    if (item.product == PRODUCT_LIFE && ME->nLife >= LIFE_MAX) {
        AlertView::createWithLayer(alertLayer(), "You already have 5 lives!", 1, false, -1);
        return;
    }
    switch (item.payThing) {
        case PAY_GOLD:
            if (pay(ME->nGold, item.price, "golds")) callback(item.itemId);
            break;
        case PAY_GEM:
            if (pay(ME->nGem, item.price, "gems")) callback(item.itemId);
            break;
        case PAY_MONEY:
            // Credited when the store answers InAppPurchase(itemId).
            JNITool::gojava(kBridgeClassPath, "buy", "", item.itemId, 0);
            break;
        case PAY_VIDEO:
            // The platform answers InAppPurchase(9) once the clip has been watched.
            JNITool::gojava(kBridgeClassPath, "showVideoAds", "", 0, 2);
            break;
    }
}

// The balance is a reference into the player record, so paying changes the record at once. A
// balance of 55 covers a price of 55 and drops to 0; a price of 56 shows the alert and leaves the
// balance alone.
bool PurchaseManager::pay(int& balance, float price, const char* currency) {
    if (price > static_cast<float>(balance)) {
        char text[128];
        std::snprintf(text, sizeof text, "Oops... You don't have enough %d %s to purchase this item.",
                      static_cast<int>(price), currency);
        AlertView::createWithLayer(alertLayer(), text, 3, false, -1);
        return false;
    }
    balance = static_cast<int>(static_cast<float>(balance) - price);
    return true;
}

// The one place where goods are added, whichever way they were paid for. An id outside the known
// ranges adds nothing, but the record is still saved and the bars refreshed.
void PurchaseManager::callback(int itemId) {
    engine::log("Purchase credited: article %d", itemId);
    if (itemId >= 0 && itemId < kItemFirstGem) {
        ME->nGold += kGoldCredit[itemId];
    } else if (itemId >= kItemFirstGem && itemId < kItemFullLives) {
        ME->nGem += kGemCredit[itemId - kItemFirstGem];
    } else if (itemId == kItemFullLives) {
        LifeManager* lives = LifeManager::getInstance();
        // Raises the count to full and never lowers it: lives above LIFE_MAX stay.
        ME->nLife = std::max(ME->nLife, LIFE_MAX);
        lives->saveTime(true, -1);
        lives->updateNotification();
    } else if (itemId == kItemOneLife) {
        LifeManager* lives = LifeManager::getInstance();
        // handlePurchase checked the count when the clip was requested; it may have changed before
        // the answer arrives, so it is tested again. The time is saved only when this life fills
        // the count.
        if (ME->nLife <= LIFE_MAX - 1) {
            ME->nLife += 1;
            if (ME->nLife == LIFE_MAX) lives->saveTime(true, -1);
        }
        lives->updateNotification();
    } else if (itemId >= kItemFirstPowerup && itemId < kItemFirstPowerup + GEM_POWERUP_COUNT) {
        // Id 12 is kind 2. The count label is refreshed only in an open powerup shop, as the other
        // shops have none.
        int kind = itemId - kItemFirstPowerup;
        ME->addPowerup(kind);
        if (ShopPopup::instance && ShopPopup::instance->eType == SHOP_POWERUP)
            ShopPopup::instance->updatePowerup(kind);
    }
    // One save covers both the price taken in pay and the goods added above.
    ME->saveGameData();
    // The status bars may not exist at this moment, so each is tested before it is updated.
    if (StatusView* view = StatusView::getGemView()) view->updateAmount(ME->nGem);
    if (StatusView* view = StatusView::getGoldView()) view->updateAmount(ME->nGold);
    if (StatusView* view = StatusView::getLifeView()) view->updateAmount(ME->nLife);
}
