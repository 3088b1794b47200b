// BridgeCallbacks: the platform's answers on the main loop.
#include "bridge/BridgeCallbacks.h"

#include "app/GameState.h"
#include "app/GameTime.h"
#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/services/KeyValueStore.h"
#include "ui/ActivityIndicator.h"

// Turns answers from the platform into calls on installed handlers. Each post function wraps its
// arguments in a closure on the shared MainQueue, and that closure later runs the effect function
// of the matching name. The handlers are static std::function fields that may be empty, so each is
// tested before its call; a missing sign-in or purchase handler is logged, while the others are
// skipped silently.
void BridgeCallbacks::googlePlusLoginSuccess(const std::string& name, const std::string& email,
                                             const std::string& url) {
    if (onGooglePlusLoginSuccess)
        onGooglePlusLoginSuccess(name, email, url);
    else
        engine::log("googlePlusLoginSuccess: no sign-in manager");
}

void BridgeCallbacks::logouted() {
    // Clearing the key does not depend on a handler being installed, and it comes first so that
    // the handler runs with the key already cleared.
    engine::KeyValueStore::shared().setString("ClientKey", "");
    if (onLogouted) onLogouted();
}

void BridgeCallbacks::setTimeOffset(int seconds) {
    // Only the loading scene asks; a late answer after it has gone is ignored.
    if (SCENEID != SCENE_LOADING) return;
    engine::log("Offset: %d", seconds);
    if (onSetTimeOffset) onSetTimeOffset(seconds);
}

void BridgeCallbacks::setTimeOffsetMillis(int millis) {
    // The scene is tested when the queued call runs, not when it was posted, so an answer queued
    // during loading is dropped if the scene has changed by then.
    if (SCENEID != SCENE_LOADING || !GAMETIME) return;
    GAMETIME->setOffsetMillis(millis);
}

void BridgeCallbacks::InAppPurchase(int itemId) {
    if (onInAppPurchase)
        onInAppPurchase(itemId);
    else
        engine::log("InAppPurchase: no purchase manager for item %d", itemId);
}

void BridgeCallbacks::stopActivityIndicator() {
    if (ActivityIndicator::me) ActivityIndicator::me->stopAnimating();
    // Runs whether or not there was an indicator to stop.
    if (onSignInAbandoned) onSignInAbandoned();
}

// The strings are moved into the closure, which owns them until the drain; the caller's copies may
// be gone by then.
void BridgeCallbacks::postGooglePlusLoginSuccess(std::string name, std::string email, std::string url) {
    engine::MainQueue::shared().post([name = std::move(name), email = std::move(email),
                                      url = std::move(url)] { googlePlusLoginSuccess(name, email, url); });
}

void BridgeCallbacks::postLogouted() {
    engine::MainQueue::shared().post([] { logouted(); });
}

void BridgeCallbacks::postSetTimeOffset(int seconds) {
    engine::MainQueue::shared().post([seconds] { setTimeOffset(seconds); });
}

void BridgeCallbacks::postSetTimeOffsetMillis(int millis) {
    engine::MainQueue::shared().post([millis] { setTimeOffsetMillis(millis); });
}

void BridgeCallbacks::postInAppPurchase(int itemId) {
    engine::MainQueue::shared().post([itemId] { InAppPurchase(itemId); });
}

void BridgeCallbacks::postStopActivityIndicator() {
    engine::MainQueue::shared().post([] { stopActivityIndicator(); });
}
