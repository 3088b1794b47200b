// TestStore: "buy(itemId)". A clearly labelled test store dialog over the running scene; it
// answers InAppPurchase(itemId) only when the player confirms. No real payment.
#pragma once

namespace TestStore {
void open(int itemId);
}
