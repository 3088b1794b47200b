// DesktopPlatform: the desktop stand-in for the app's Java part, reached through JNITool::gojava
// when no Java VM is present, with the same method names and arguments. Answers go through
// BridgeCallbacks on the main loop, as the Java part's would.
//
// The methods it answers are the rows of one table in DesktopPlatform.cpp (name, handler); each
// job has its own file here: ClockCorrection, DesktopSignIn (with SignInDialog), TestStore,
// RewardClipPopup, HouseBanner, LivesNotification, ScreenshotSharing, Links, AllTimeScoreSender
// and AllTimeBoardPopup.
#pragma once
#include <functional>
#include <string>

namespace engine {
class Node;
}

class DesktopPlatform {
public:
    static bool handles(const std::string& method);
    // Main thread.
    static void call(const std::string& method, int number);

    // -- Settings ------------------------------------------------------------------------------
    // The server's configuration URL (".../client/ggs"); the time URL is its sibling
    // ".../client/time".
    static void setConfigUrl(const std::string& configUrl);
    static const std::string& getConfigUrl();
    static void setTimeUrl(const std::string& timeUrl);
    static const std::string& getTimeUrl();
    // The page a link method opens (http or https only). Defaults come from the environment
    // (LUSTRAX_LINK_GOOGLECOMMUNITY, ...) or the built-in table.
    static void setLinkUrl(const std::string& method, const std::string& url);
    static std::string getLinkUrl(const std::string& method);
    // The program that opens a link (default "xdg-open"); started directly, never by a shell.
    static void setBrowserCommand(const std::string& program);
    // Where shared screenshots go (default: the XDG pictures folder, else ~/Pictures).
    static void setPicturesDirectory(const std::string& directory);
    static std::string getPicturesDirectory();
    // Shows a desktop notification; the default uses libnotify. Returns false when it could not.
    using NotificationSender = std::function<bool(const std::string& title, const std::string& body)>;
    static void setNotificationSender(NotificationSender sender);
    // Seconds the reward clip runs.
    static void setRewardClipSeconds(float seconds);
    static float getRewardClipSeconds();

    // -- State (read by tests and the desktop shell) ------------------------------------------------
    static engine::Node* getBanner();
    static bool isNotificationScheduled();
    static long long getNotificationDueTime();  // epoch seconds, 0 when none

    // Drops scheduled work, the banner and the settings (tests, process end).
    static void reset();

    // Opens an http(s) URL with the browser command. False when refused or not started.
    static bool openUrl(const std::string& url);
    // Opens a help page of the asset folder ("Html/help_Legal_TOS.html") with the browser
    // command (the browser build's web view; the desktop shows them in the game's window).
    // False when the page is missing or not started.
    static bool openHelpPage(const std::string& page);
};
