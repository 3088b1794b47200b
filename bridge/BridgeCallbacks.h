// BridgeCallbacks: what the app's Java part (or the desktop stand-in) answers, run on the main
// loop. The JNI exports and the stand-in only post; the work below happens in a later frame's
// drain, never on the caller's thread. The screens and managers that own an effect install its
// handler (the sign-in manager, the loading scene, the purchase manager, the sign-in scene).
#pragma once
#include <functional>
#include <string>

class BridgeCallbacks {
public:
    // -- Handlers (main thread) ---------------------------------------------------------------
    // LoginManager::signup(name, email, pictureUrl).
    static inline std::function<void(const std::string&, const std::string&, const std::string&)>
        onGooglePlusLoginSuccess;
    // Slides the sign-in scene in (after "ClientKey" has been cleared here).
    static inline std::function<void()> onLogouted;
    // The loading scene's setTimeOffset (called only while SCENEID is 0).
    static inline std::function<void(int)> onSetTimeOffset;
    // PurchaseManager's callback(itemId).
    static inline std::function<void(int)> onInAppPurchase;
    // After stopActivityIndicator: the loading scene, whose automatic sign-in then did not end.
    static inline std::function<void()> onSignInAbandoned;

    // -- Main-thread effects ----------------------------------------------------------------
    static void googlePlusLoginSuccess(const std::string& name, const std::string& email,
                                       const std::string& url);
    static void logouted();
    static void setTimeOffset(int seconds);
    // The sub-second part of the correction (-999 .. 999 ms), from a platform that measures it
    // (the desktop's); it goes straight to GAMETIME, under the same rule as setTimeOffset. The
    // Java part has no such call: its whole seconds stand alone.
    static void setTimeOffsetMillis(int millis);
    static void InAppPurchase(int itemId);
    static void stopActivityIndicator();

    // -- Any thread: queue the effect for the main loop ----------------------------------------
    static void postGooglePlusLoginSuccess(std::string name, std::string email, std::string url);
    static void postLogouted();
    static void postSetTimeOffset(int seconds);
    static void postSetTimeOffsetMillis(int millis);
    static void postInAppPurchase(int itemId);
    static void postStopActivityIndicator();
};
