// TestStore: the desktop's stand-in for the app store's purchase dialog.
#include "platform/TestStore.h"

#include <string>

#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "ui/AlertView.h"

namespace {

// Stands between the purchase dialog and the game: open() shows an alert carrying the article
// number, and this delegate posts the purchase on confirmation or just logs a cancel.
class TestStoreDelegate : public AlertViewProtocol {
public:
    void onOk(int itemId) override {
        engine::log("Test store: article %d confirmed", itemId);
        BridgeCallbacks::postInAppPurchase(itemId);
    }
    void onCancel(int itemId) override { engine::log("Test store: article %d cancelled", itemId); }
};

TestStoreDelegate& storeDelegate() {
    // One delegate serves every dialog, as it keeps no state. It is never deleted, so the pointer
    // given to an alert stays valid after open() has returned.
    static TestStoreDelegate* d = new TestStoreDelegate();
    return *d;
}

}  // namespace

void TestStore::open(int itemId) {
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) {
        engine::log("Test store: no scene to show the dialog on");
        return;
    }
    std::string message = "TEST STORE - no real payment.\nBuy article " + std::to_string(itemId) + "?";
    AlertView* alert = AlertView::createWithLayer(scene, message, itemId, true, itemId);
    alert->setName("TestStore");
    alert->setDelegate(&storeDelegate());
}
