// DesktopPlatform: the desktop behaviours of the Java part's methods.
#include "platform/DesktopPlatform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include <glib.h>
#include <libnotify/notify.h>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WallClock.h"
#include "engine/director/Director.h"
#include "engine/director/MessageBox.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/Label.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "platform/AllTimeBoardPopup.h"
#include "platform/RewardClipPopup.h"
#include "ui/AlertView.h"
#include "ui/WidgetFactory.h"

extern char** environ;

namespace {

// ---- settings ---------------------------------------------------------------------------------

struct Settings {
    std::string configUrl;
    std::string timeUrl;
    std::map<std::string, std::string> links;
    std::string browser = "xdg-open";
    std::string picturesDirectory;
    DesktopPlatform::NotificationSender sender;
    float clipSeconds = 5.0f;
};

Settings& settings() {
    static Settings* s = new Settings();
    return *s;
}

const std::pair<const char*, const char*> kDefaultLinks[] = {
    {"googleCommunity", "https://lustrax.app/community"}, {"facebookPage", "https://lustrax.app/facebook"},
    {"appInvite", "https://lustrax.app/invite"},          {"watchYoutube", "https://lustrax.app/videos"},
    {"upgrade", "https://lustrax.app/upgrade"},
};

bool isLinkMethod(const std::string& method) {
    for (const auto& [name, url] : kDefaultLinks) {
        if (method == name) return true;
    }
    return false;
}

// Only a plain http(s) URL goes to the browser: no other scheme (file:, a handler) and no
// characters a URL never contains.
bool isSafeWebUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    if (url.size() > 2000) return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`') return false;
    }
    return true;
}

// ---- clock offset -----------------------------------------------------------------------------

void measureTimeOffset() {
    const std::string& url = settings().timeUrl;
    if (url.empty()) {
        engine::log("getTimeOffset: no server time URL; using the device clock");
        BridgeCallbacks::postSetTimeOffset(0);
        return;
    }
    engine::HttpRequest request;
    request.url = url;
    request.connectTimeoutSeconds = 5;
    request.readTimeoutSeconds = 10;
    long long sentAt = engine::WallClock::nowMillis();
    engine::HttpClient::shared().send(request, [sentAt](const engine::HttpResponse& response) {
        long long receivedAt = engine::WallClock::nowMillis();
        std::optional<long long> serverMillis;
        if (response.succeeded && response.responseCode == 200) {
            rapidjson::Document doc = parseToJson(response.body);
            if (isOkReply(doc)) serverMillis = jsonInt64(doc, "t");
        }
        if (!serverMillis) {
            engine::log("getTimeOffset: server time unavailable (%s); using the device clock",
                        response.succeeded ? "bad reply" : response.errorText.c_str());
            BridgeCallbacks::postSetTimeOffset(0);
            return;
        }
        // The server read its clock about half way through the round trip.
        long long roundTrip = receivedAt - sentAt;
        if (roundTrip < 0) roundTrip = 0;
        long long serverNow = *serverMillis + roundTrip / 2;
        int offset = computeCycleOffset(serverNow, receivedAt);
        engine::log("getTimeOffset: server %lld ms, device %lld ms, round trip %lld ms, offset %d", serverNow,
                    receivedAt, roundTrip, offset);
        BridgeCallbacks::postSetTimeOffset(offset);
    });
}

// ---- test store -------------------------------------------------------------------------------

class TestStoreDelegate : public AlertViewProtocol {
public:
    void onOk(int itemId) override {
        engine::log("Test store: article %d confirmed", itemId);
        BridgeCallbacks::postInAppPurchase(itemId);
    }
    void onCancel(int itemId) override { engine::log("Test store: article %d cancelled", itemId); }
};

TestStoreDelegate& storeDelegate() {
    static TestStoreDelegate* d = new TestStoreDelegate();
    return *d;
}

engine::Node* runningScene() { return engine::Director::getInstance()->getRunningScene(); }

void openTestStore(int itemId) {
    engine::Node* scene = runningScene();
    if (!scene) {
        engine::log("Test store: no scene to show the dialog on");
        return;
    }
    std::string message = "TEST STORE - no real payment.\nBuy article " + std::to_string(itemId) + "?";
    AlertView* alert = AlertView::createWithLayer(scene, message, itemId, true, itemId);
    alert->setName("TestStore");
    alert->setDelegate(&storeDelegate());
}

// ---- reward clip ------------------------------------------------------------------------------

void showRewardClip() {
    engine::Node* scene = runningScene();
    if (!scene) {
        engine::log("Reward clip: no scene to show it on");
        return;
    }
    RewardClipPopup::createWithLayer(scene, settings().clipSeconds);
}

// ---- all-time board -------------------------------------------------------------------------

// Sends "submitScore" scores. Not a node, so its replies always arrive; it lives as long as the
// process, like the game's managers.
class AllTimeScoreSender : public engine::Ref {
public:
    static AllTimeScoreSender* getInstance() {
        if (!me) me = new AllTimeScoreSender();
        return me;
    }

    void submit(int score) {
        if (g_szClientKey.empty()) {
            engine::log("submitScore: a guest has no all-time board entry; score %d not sent", score);
            return;
        }
        if (!getApi("SubmitScore").empty()) {
            send(score);
            return;
        }
        const std::string& configUrl = settings().configUrl;
        if (configUrl.empty()) {
            engine::log("submitScore: no server configuration URL; score %d not sent", score);
            return;
        }
        // The first score waits for the configuration; later ones while it is on its way only
        // need the best of them.
        bool asking = !vWaiting.empty();
        vWaiting.push_back(score);
        if (!asking)
            HttpTools::requestGet(configUrl, this, static_cast<HttpCallback>(&AllTimeScoreSender::onConfig));
    }

    void onConfig(std::string reply) {
        std::vector<int> waiting;
        waiting.swap(vWaiting);
        if (reply == "error" || !rememberAllTimeApis(reply) || getApi("SubmitScore").empty()) {
            engine::log(
                "submitScore: the server's configuration has no all-time board; %zu score(s) not sent",
                waiting.size());
            return;
        }
        for (int score : waiting) send(score);
    }

    void onSubmitted(std::string reply) {
        if (reply == "error") {
            engine::log("submitScore: the server could not be reached");
            return;
        }
        rapidjson::Document doc = parseToJson(reply);
        if (!isOkReply(doc)) {
            std::optional<std::string> msg = doc.IsObject() ? jsonString(doc, "msg") : std::nullopt;
            engine::log("submitScore: refused: %s", msg ? msg->c_str() : "no reason given");
            return;
        }
        engine::log("submitScore: all-time best %lld, rank %lld", jsonInt64(doc, "bs").value_or(0),
                    jsonInt64(doc, "rk").value_or(0));
    }

    void clear() { vWaiting.clear(); }

private:
    AllTimeScoreSender() = default;

    void send(int score) {
        // The key goes in the form body, which the request log shows redacted.
        std::string body = "k=" + htmlEscapedString(g_szClientKey) + "&s=" + std::to_string(score);
        HttpTools::requestPost(getApi("SubmitScore"), body, this,
                               static_cast<HttpCallback>(&AllTimeScoreSender::onSubmitted));
    }

    static AllTimeScoreSender* me;
    std::vector<int> vWaiting;
};

AllTimeScoreSender* AllTimeScoreSender::me = nullptr;

void showAllTimeBoard() {
    engine::Node* scene = runningScene();
    if (!scene) {
        engine::log("showLeaderboard: no scene to show it on");
        return;
    }
    AllTimeBoardPopup::createWithLayer(scene);
}

// ---- banner -----------------------------------------------------------------------------------

engine::RefPtr<engine::Node>& banner() {
    static auto* b = new engine::RefPtr<engine::Node>();
    return *b;
}

void showBanner() {
    engine::Node* scene = runningScene();
    if (!scene) return;
    auto& b = banner();
    if (!b) {
        engine::Size size = engine::Director::getInstance()->getVisibleSize();
        float height = size.height * 100.0f / DESIGN_HEIGHT;
        auto* layer = engine::LayerColor::create(engine::Color4B(30, 20, 60, 230), size.width, height);
        layer->setName("HouseBanner");
        // The bar is 100 design pixels high; its line grows with it on bigger screens.
        int fontSize = static_cast<int>(24 * getFitScale());
        if (engine::Label* text =
                newLabel("Lustrax: a new shared game every two minutes", "Fonts/ROBOTO-BLACK.TTF", fontSize,
                         size.width / 2, height / 2, layer, 1, SCALE_NONE)) {
            text->setColor(engine::Color3B(255, 220, 120));
        }
        b = layer;
    }
    if (b->getParent() == scene) return;
    if (b->getParent()) b->removeFromParentAndCleanup(true);
    scene->addChild(b.get(), 1900);
}

void hideBanner() {
    auto& b = banner();
    if (b && b->getParent()) b->removeFromParentAndCleanup(true);
    b.reset();
}

// ---- notifications ----------------------------------------------------------------------------

class NotificationTimer : public engine::Ref {
public:
    NotificationTimer() = default;
    long long due = 0;
};

NotificationTimer& notificationTimer() {
    static auto* t = new NotificationTimer();
    return *t;
}

const char* const kNotificationKey = "livesFullNotification";

bool sendWithLibnotify(const std::string& title, const std::string& body) {
    if (!notify_is_initted() && !notify_init("Lustrax")) return false;
    NotifyNotification* note = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    bool shown = notify_notification_show(note, &error);
    if (error) {
        engine::log("Notification not shown: %s", error->message);
        g_error_free(error);
    }
    g_object_unref(G_OBJECT(note));
    return shown;
}

void fireNotification() {
    auto& sender = settings().sender;
    bool shown = sender ? sender("Lustrax", "Your lives are full. Come and play!")
                        : sendWithLibnotify("Lustrax", "Your lives are full. Come and play!");
    engine::log("Lives notification %s", shown ? "shown" : "could not be shown");
}

void cancelNotification() {
    NotificationTimer& timer = notificationTimer();
    timer.due = 0;
    engine::Director::getInstance()->getScheduler()->unschedule(&timer, kNotificationKey);
}

void displayNotification(int seconds) {
    cancelNotification();
    // 0: the lives are already full, nothing to announce.
    if (seconds <= 0) return;
    NotificationTimer& timer = notificationTimer();
    timer.due = static_cast<long long>(engine::WallClock::now()) + seconds;
    // The wall clock decides, so a suspended or slow frame loop does not delay it by much.
    engine::Director::getInstance()->getScheduler()->schedule(
        &timer, kNotificationKey,
        [](float) {
            NotificationTimer& t = notificationTimer();
            if (t.due == 0 || static_cast<long long>(engine::WallClock::now()) < t.due) return;
            cancelNotification();
            fireNotification();
        },
        1.0f);
}

// ---- sharing ----------------------------------------------------------------------------------

void shareScreenshot() {
    namespace fs = std::filesystem;
    fs::path source = fs::path(engine::FileUtils::writablePath()) / "screenshot.png";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        engine::showMessageBox("There is no captured screen to share yet.", "Share");
        return;
    }
    fs::path folder = DesktopPlatform::getPicturesDirectory();
    fs::create_directories(folder, ec);
    std::tm local = engine::WallClock::localTime(engine::WallClock::now());
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path target = folder / (std::string("Lustrax-") + stamp + ".png");
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = folder / (std::string("Lustrax-") + stamp + "-" + std::to_string(n) + ".png");
    ec.clear();
    fs::copy_file(source, target, fs::copy_options::none, ec);
    if (ec) {
        engine::log("Share: cannot copy the screenshot to %s: %s", target.c_str(), ec.message().c_str());
        engine::showMessageBox("The screenshot could not be saved: " + ec.message(), "Share");
        return;
    }
    engine::log("Share: screenshot saved to %s", target.c_str());
    engine::showMessageBox("Screenshot saved to " + target.string(), "Share");
}

}  // namespace

// ---- DesktopPlatform ----------------------------------------------------------------------------

bool DesktopPlatform::handles(const std::string& method) {
    static const char* const kMethods[] = {"getTimeOffset",      "buy",
                                           "showVideoAds",       "showBanner",
                                           "hideBanner",         "displayNotification",
                                           "cancelNotification", "shareImageToGooglePlus",
                                           "submitScore",        "showLeaderboard"};
    for (const char* m : kMethods) {
        if (method == m) return true;
    }
    return isLinkMethod(method);
}

void DesktopPlatform::call(const std::string& method, int number) {
    if (method == "getTimeOffset")
        measureTimeOffset();
    else if (method == "buy")
        openTestStore(number);
    else if (method == "showVideoAds")
        showRewardClip();
    else if (method == "showBanner")
        showBanner();
    else if (method == "hideBanner")
        hideBanner();
    else if (method == "displayNotification")
        displayNotification(number);
    else if (method == "cancelNotification")
        cancelNotification();
    else if (method == "shareImageToGooglePlus")
        shareScreenshot();
    else if (method == "submitScore")
        AllTimeScoreSender::getInstance()->submit(number);
    else if (method == "showLeaderboard")
        showAllTimeBoard();
    else if (isLinkMethod(method))
        openUrl(getLinkUrl(method));
    else
        engine::log("Desktop platform: %s is not available", method.c_str());
}

void DesktopPlatform::setConfigUrl(const std::string& configUrl) {
    const std::string suffix = "/client/ggs";
    std::string base = configUrl.substr(0, configUrl.find('?'));
    if (base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
        base.erase(base.size() - suffix.size());
    else if (size_t slash = base.rfind('/'); slash != std::string::npos && slash > base.find("://") + 2)
        base.erase(slash);
    settings().timeUrl = base + "/client/time";
    settings().configUrl = configUrl;
}

const std::string& DesktopPlatform::getConfigUrl() { return settings().configUrl; }

void DesktopPlatform::setTimeUrl(const std::string& timeUrl) { settings().timeUrl = timeUrl; }
const std::string& DesktopPlatform::getTimeUrl() { return settings().timeUrl; }

void DesktopPlatform::setLinkUrl(const std::string& method, const std::string& url) {
    settings().links[method] = url;
}

std::string DesktopPlatform::getLinkUrl(const std::string& method) {
    auto it = settings().links.find(method);
    if (it != settings().links.end()) return it->second;
    std::string variable = "LUSTRAX_LINK_";
    for (char c : method) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* fromEnv = std::getenv(variable.c_str()); fromEnv && *fromEnv) return fromEnv;
    for (const auto& [name, url] : kDefaultLinks) {
        if (method == name) return url;
    }
    return std::string();
}

void DesktopPlatform::setBrowserCommand(const std::string& program) { settings().browser = program; }

void DesktopPlatform::setPicturesDirectory(const std::string& directory) {
    settings().picturesDirectory = directory;
}

std::string DesktopPlatform::getPicturesDirectory() {
    if (!settings().picturesDirectory.empty()) return settings().picturesDirectory;
    if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Pictures";
}

void DesktopPlatform::setNotificationSender(NotificationSender sender) {
    settings().sender = std::move(sender);
}
void DesktopPlatform::setRewardClipSeconds(float seconds) { settings().clipSeconds = seconds; }
float DesktopPlatform::getRewardClipSeconds() { return settings().clipSeconds; }

engine::Node* DesktopPlatform::getBanner() { return banner().get(); }
bool DesktopPlatform::isNotificationScheduled() { return notificationTimer().due != 0; }
long long DesktopPlatform::getNotificationDueTime() { return notificationTimer().due; }

void DesktopPlatform::reset() {
    cancelNotification();
    hideBanner();
    AllTimeScoreSender::getInstance()->clear();
    Settings& s = settings();
    s = Settings();
}

bool DesktopPlatform::openUrl(const std::string& url) {
    if (!isSafeWebUrl(url)) {
        engine::log("Open link refused: not a plain http(s) URL");
        return false;
    }
    const std::string program = settings().browser;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = program.find('/') != std::string::npos
                 ? posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                 : posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        engine::log("Open link: cannot start %s (error %d)", program.c_str(), rc);
        return false;
    }
    engine::log("Open link: %s", url.c_str());
    // Reap the opener when it is done so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
