// PurchaseManager: turns a tapped shop article into a purchase. Gold and gem prices are paid at
// once from the player's balance; real-money articles go to the platform's store and the
// life-for-a-video article to its reward clip, which answer through InAppPurchase. Whatever the
// way of paying, callback(itemId) credits the goods.
#pragma once
#include "app/GameData.h"
#include "engine/base/Ref.h"

class PurchaseManager : public engine::Ref {
public:
    // Made on first use; also receives the platform's InAppPurchase answers from then on.
    static PurchaseManager* getInstance();

    void handlePurchase(const PurchaseItem& item);
    // Credits article itemId (0-3 gold, 4-7 gems, 8 full lives, 9 one life, 10-13 a powerup),
    // saves the player record and refreshes the status bars.
    void callback(int itemId);

    static PurchaseManager* me;

protected:
    PurchaseManager() = default;

private:
    // Pays `price` from `balance` when it is enough; else shows the "not enough" alert.
    bool pay(int& balance, float price, const char* currency);
};
