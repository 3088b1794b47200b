// DesktopPlatform: the one table of the Java part's methods the desktop answers, and the
// settings the shell and the tests give it. Each method's work lives in a file of its own.
#include "platform/DesktopPlatform.h"

#include "engine/base/Log.h"
#include "platform/AllTimeScoreSender.h"
#include "platform/BoardsPage.h"
#include "platform/ClockCorrection.h"
#include "platform/DesktopSettings.h"
#include "platform/DesktopSignIn.h"
#include "platform/DesktopWebView.h"
#include "platform/HouseBanner.h"
#include "platform/Links.h"
#include "platform/LivesNotification.h"
#include "platform/RewardClipPopup.h"
#include "platform/ScreenshotSharing.h"
#include "platform/TestStore.h"

namespace {

// A row has either a handler or a page; call() and getLinkUrl() tell the two kinds apart by
// testing these pointers for null.
struct Method {
    const char* name;
    void (*run)(int number);
    // A link method has no handler: it opens this page unless another is configured.
    const char* page = nullptr;
};

// Adding a method: one row here and its own file.
const Method kMethods[] = {
    {"getTimeOffset", [](int) { ClockCorrection::measure(); }},
    {"googlePlusLogin", [](int) { DesktopSignIn::getInstance()->googlePlusLogin(); }},
    {"logOut", [](int) { DesktopSignIn::getInstance()->logOut(); }},
    {"buy", TestStore::open},
    {"showVideoAds", [](int) { RewardClipPopup::showOnRunningScene(); }},
    {"showBanner", [](int) { HouseBanner::show(); }},
    {"hideBanner", [](int) { HouseBanner::hide(); }},
    {"displayNotification", LivesNotification::schedule},
    {"cancelNotification", [](int) { LivesNotification::cancel(); }},
    {"shareImageToGooglePlus", [](int) { ScreenshotSharing::share(); }},
    {"submitScore", [](int score) { AllTimeScoreSender::getInstance()->submit(score); }},
    {"showLeaderboard", [](int) { BoardsPage::show(); }},
    {"googleCommunity", nullptr, "https://lustrax.app/community"},
    {"facebookPage", nullptr, "https://lustrax.app/facebook"},
    {"appInvite", nullptr, "https://lustrax.app/invite"},
    {"watchYoutube", nullptr, "https://lustrax.app/videos"},
    {"upgrade", nullptr, "https://lustrax.app/upgrade"},
};

// Compares whole names, case included. The result points into the static table, so callers may
// keep it and must not free it.
const Method* findMethod(const std::string& name) {
    for (const Method& m : kMethods) {
        if (name == m.name) return &m;
    }
    return nullptr;
}

}  // namespace

bool DesktopPlatform::handles(const std::string& method) { return findMethod(method) != nullptr; }

// An unknown name is logged and otherwise ignored. A handler receives the number, though the
// lambdas with an unnamed int drop it; a link row opens whatever getLinkUrl() picks.
void DesktopPlatform::call(const std::string& method, int number) {
    const Method* m = findMethod(method);
    if (!m)
        engine::log("Desktop platform: %s is not available", method.c_str());
    else if (m->run)
        m->run(number);
    else
        openUrl(getLinkUrl(method));
}

// A configured URL wins over the table's page. Without one, the result is empty for an unknown
// method and for a row with a handler, such as buy.
std::string DesktopPlatform::getLinkUrl(const std::string& method) {
    std::string configured = Links::configuredUrl(method);
    if (!configured.empty()) return configured;
    const Method* m = findMethod(method);
    return m && m->page ? m->page : std::string();
}

void DesktopPlatform::setLinkUrl(const std::string& method, const std::string& url) {
    DesktopSettings::current().links[method] = url;
}

// Created on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
DesktopSettings& DesktopSettings::current() {
    static DesktopSettings* s = new DesktopSettings();
    return *s;
}

// Derives the sibling URLs. The query is cut first, then a trailing /client/ggs: after the host,
// /game/client/ggs?v=2 leaves /game and gives /game/client/time and /game/boards. With another
// ending the last path segment goes, so /game/setup.json also leaves /game. A bare host stays
// whole: with https the last slash is at index 7, which is not greater than 5 + 2.
void DesktopPlatform::setConfigUrl(const std::string& configUrl) {
    const std::string suffix = "/client/ggs";
    std::string base = configUrl.substr(0, configUrl.find('?'));
    if (base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
        base.erase(base.size() - suffix.size());
    else if (size_t slash = base.rfind('/'); slash != std::string::npos && slash > base.find("://") + 2)
        base.erase(slash);
    DesktopSettings::current().timeUrl = base + "/client/time";
    DesktopSettings::current().boardsUrl = base + "/boards";
    // Kept with its query, because the sign-in requests this URL as it was given.
    DesktopSettings::current().configUrl = configUrl;
}

const std::string& DesktopPlatform::getConfigUrl() { return DesktopSettings::current().configUrl; }
void DesktopPlatform::setTimeUrl(const std::string& timeUrl) { DesktopSettings::current().timeUrl = timeUrl; }
const std::string& DesktopPlatform::getTimeUrl() { return DesktopSettings::current().timeUrl; }

void DesktopPlatform::setNotificationSender(NotificationSender sender) {
    DesktopSettings::current().sender = std::move(sender);
}
void DesktopPlatform::setRewardClipSeconds(float seconds) {
    DesktopSettings::current().clipSeconds = seconds;
}
float DesktopPlatform::getRewardClipSeconds() { return DesktopSettings::current().clipSeconds; }

engine::Node* DesktopPlatform::getBanner() { return HouseBanner::get(); }
bool DesktopPlatform::isNotificationScheduled() { return LivesNotification::dueTime() != 0; }
long long DesktopPlatform::getNotificationDueTime() { return LivesNotification::dueTime(); }

// The notification, banner, score sender and sign-in are reset while the old settings still stand.
// The settings are then overwritten in the same object, so a reference from current() stays valid
// but reads the defaults.
void DesktopPlatform::reset() {
    LivesNotification::cancel();
    HouseBanner::hide();
    AllTimeScoreSender::getInstance()->clear();
    DesktopSignIn::getInstance()->reset();
    DesktopSettings::current() = DesktopSettings();
    DesktopWebView::reset();
}
