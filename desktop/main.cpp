// lustrax: the game on the desktop. Parses the command line, finds the assets and the data
// folder, then runs the game in a window (engine/backend/sdl) or headless (scripted runs).
// Every failure to start ends with one "lustrax: ..." line on stderr and a non-zero exit.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/AppDelegate.h"
#include "bot/ScriptedPlayer.h"
#include "desktop/CommandLine.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/director/Director.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/FontCache.h"
#include "platform/DesktopPlatform.h"
#include "scenes/StartScreens.h"

#ifndef LUSTRAX_VERSION
#define LUSTRAX_VERSION "0"
#endif
#ifndef LUSTRAX_BUILD_ASSET_DIR
#define LUSTRAX_BUILD_ASSET_DIR ""
#endif
#ifndef LUSTRAX_DATADIR
#define LUSTRAX_DATADIR "share"
#endif
#ifndef LUSTRAX_INSTALL_ASSET_DIR
#define LUSTRAX_INSTALL_ASSET_DIR "/usr/local/share/lustrax/assets"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kExitStartFailure = 1;
constexpr int kExitUsage = 2;
constexpr long long kScreenshotFramesDefault = 60;
// A folder is the asset folder when it holds the font every screen uses.
constexpr const char* kAssetMarker = "Fonts/ROBOTO-REGULAR.TTF";

int failStart(const std::string& message) {
    std::fprintf(stderr, "lustrax: %s\n", message.c_str());
    return kExitStartFailure;
}

constexpr const char* kHeadlessHint =
    "to run without a window: lustrax --headless --frames N --screenshot FILE";

// With no display SDL quietly opens an invisible offscreen window, and the game would run unseen
// forever. An explicit SDL_VIDEODRIVER (offscreen, dummy) is a choice and is left alone.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool isAssetFolder(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / kAssetMarker, ec);
}

// The folders tried without --assets, in order: share/lustrax/assets under the executable's
// prefix (an installed game, wherever it was installed to), the build's generated assets (a game
// run from its build folder), then the configured install folder.
std::vector<fs::path> defaultAssetFolders() {
    std::vector<fs::path> out;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) out.push_back(exe.parent_path().parent_path() / LUSTRAX_DATADIR / "lustrax/assets");
    if (*LUSTRAX_BUILD_ASSET_DIR) out.emplace_back(LUSTRAX_BUILD_ASSET_DIR);
    out.push_back(LUSTRAX_INSTALL_ASSET_DIR);
    return out;
}

std::atomic<bool> g_stopRequested{false};
extern "C" void onStopSignal(int) { g_stopRequested = true; }

// Starts the game the way the phone's engine would: the launch, then the chosen first scene.
bool launchGame(AppDelegate& delegate, const desktop::CommandLine& cl) {
    if (!delegate.applicationDidFinishLaunching()) return false;
    if (const StartScreen* screen = cl.start.empty() ? nullptr : findStartScreen(cl.start))
        openStartScreen(*screen, DesktopPlatform::getConfigUrl());
    return true;
}

// The scripted player's account: NAME from the command line, the rest from the environment so
// that the password shows in no process list.
std::optional<ScriptedPlayer::Options> botOptions(const desktop::CommandLine& cl, std::string& error) {
    const char* email = std::getenv("LUSTRAX_BOT_EMAIL");
    const char* password = std::getenv("LUSTRAX_BOT_PASSWORD");
    if (!email || !*email || !password || !*password) {
        error = "--bot needs LUSTRAX_BOT_EMAIL and LUSTRAX_BOT_PASSWORD in the environment";
        return std::nullopt;
    }
    ScriptedPlayer::Options o;
    o.name = cl.bot;
    o.email = email;
    o.password = password;
    o.cycles = cl.cycles;
    return o;
}

// A scripted player keeps its settings apart from the person's own: <data folder>/bots/<NAME>,
// the name spelled in hex where it holds more than letters, digits, '-' and '_'.
std::string botDataFolder(const std::string& name) {
    bool plain = !name.empty() && name.size() <= 64;
    for (unsigned char c : name) plain = plain && (std::isalnum(c) || c == '-' || c == '_');
    std::string folder = plain ? name : "";
    if (!plain) {
        static const char kHex[] = "0123456789abcdef";
        for (unsigned char c : name.substr(0, 64)) {
            folder += kHex[c >> 4];
            folder += kHex[c & 15];
        }
    }
    return engine::FileUtils::writablePath() + "bots/" + folder;
}

// Asks for a capture of the frame about to be drawn; `result` says how it went.
void requestScreenshot(const std::string& path, int& result) {
    result = -1;
    engine::Director::getInstance()->captureScreen(
        [&result](bool ok, const std::string&) { result = ok ? 1 : 0; }, path);
}

int screenshotOutcome(int result, const std::string& path) {
    if (result == 1) return 0;
    if (result == 0) return failStart("cannot write the screenshot \"" + path + "\"");
    return failStart("no frame was drawn for the screenshot (the window was in the background)");
}

int runHeadless(const desktop::CommandLine& cl, const engine::Size& size, long long frames,
                const std::string& screenshot, const std::optional<ScriptedPlayer::Options>& botOpts) {
    engine::HeadlessApp app(size.width, size.height);
    AppDelegate delegate;
    if (!launchGame(delegate, cl)) return failStart("the game did not start");
    std::optional<ScriptedPlayer> bot;
    if (botOpts) bot.emplace(*botOpts);
    engine::Director* director = engine::Director::getInstance();
    // Frames run at the director's pace in real time, as in a window: the game's clock, its
    // server replies and its timers then see the same seconds a player would.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    const auto interval = std::chrono::duration<double>(director->getAnimationInterval());
    auto next = std::chrono::steady_clock::now();
    int shot = -1;
    for (long long i = 0; (frames <= 0 || i < frames) && !g_stopRequested && !director->isEnded(); ++i) {
        if (frames > 0 && i == frames - 1 && !screenshot.empty()) requestScreenshot(screenshot, shot);
        app.step(1);
        if (bot && bot->update() != ScriptedPlayer::State::Playing) break;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        std::this_thread::sleep_until(next);
    }
    if (bot) {
        if (bot->getState() == ScriptedPlayer::State::Failed)
            return failStart("bot " + cl.bot + ": " + bot->getFailure());
        if (bot->getState() == ScriptedPlayer::State::Playing)
            return failStart("bot " + cl.bot + ": stopped before it was done (" +
                             std::to_string(bot->getGamesEnded()) + " games ended)");
        std::printf("lustrax: bot %s: done, %d game(s) started, %d ended\n", cl.bot.c_str(),
                    bot->getGamesStarted(), bot->getGamesEnded());
        if (!bot->getLeaderboard().empty()) {
            std::string order;
            for (const std::string& name : bot->getLeaderboard()) order += (order.empty() ? "" : ", ") + name;
            std::printf("lustrax: bot %s: last instant leaderboard: %s\n", cl.bot.c_str(), order.c_str());
        }
        return 0;
    }
    if (frames <= 0 || screenshot.empty()) return 0;
    return screenshotOutcome(shot, screenshot);
}

int runWindowed(const desktop::CommandLine& cl, long long frames, const std::string& screenshot) {
    engine::SdlApp app;
    engine::WindowConfig config;
    const WindowAttributes attributes = AppDelegate::windowAttributes();
    config.title = APP_NAME;
    config.width = cl.width;
    config.height = cl.height;
    config.redBits = attributes.redBits;
    config.greenBits = attributes.greenBits;
    config.blueBits = attributes.blueBits;
    config.alphaBits = attributes.alphaBits;
    config.depthBits = attributes.depthBits;
    config.stencilBits = attributes.stencilBits;
    config.fixedFrameTime = frames > 0;  // the same frames as a headless run of the same count
    std::string error;
    if (!app.open(config, &error)) return failStart("cannot open a window (" + error + "); " + kHeadlessHint);

    AppDelegate delegate;
    app.setLifecycleHandlers([&delegate] { delegate.applicationDidEnterBackground(); },
                             [&delegate] { delegate.applicationWillEnterForeground(); });
    if (!launchGame(delegate, cl)) return failStart("the game did not start");

    if (frames <= 0) {
        app.run();
        return 0;
    }
    int shot = -1;
    app.run(frames - 1);
    if (!screenshot.empty()) requestScreenshot(screenshot, shot);
    app.run(1);
    return screenshot.empty() ? 0 : screenshotOutcome(shot, screenshot);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto parsed = desktop::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) {
        std::fprintf(stderr, "lustrax: %s (see lustrax --help)\n", error.c_str());
        return kExitUsage;
    }
    const desktop::CommandLine& cl = *parsed;
    if (cl.help) {
        std::fputs(desktop::helpText().c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("lustrax %s\n", LUSTRAX_VERSION);
        return 0;
    }
    if (cl.start == "list") {
        std::fputs(startScreenList().c_str(), stdout);
        return 0;
    }
    if (!cl.start.empty() && !findStartScreen(cl.start)) {
        std::fprintf(stderr, "lustrax: unknown screen \"%s\" for --start (lustrax --start list shows them)\n",
                     cl.start.c_str());
        return kExitUsage;
    }
    std::optional<ScriptedPlayer::Options> botOpts;
    if (!cl.bot.empty()) {
        botOpts = botOptions(cl, error);
        if (!botOpts) return failStart(error);
    }

    // Assets.
    fs::path assets;
    if (!cl.assetsDir.empty()) {
        if (!isAssetFolder(cl.assetsDir))
            return failStart("\"" + cl.assetsDir + "\" is not an asset folder (no " + kAssetMarker + ")");
        assets = fs::absolute(cl.assetsDir);
    } else {
        std::string tried;
        for (const fs::path& dir : defaultAssetFolders()) {
            if (isAssetFolder(dir)) {
                assets = dir;
                break;
            }
            tried += (tried.empty() ? "" : ", ") + dir.string();
        }
        if (assets.empty()) return failStart("no assets found (looked in " + tried + "); pass --assets DIR");
    }
    engine::FileUtils::setSearchPaths({assets.string()});

    // Data folder: made now so that a bad one fails here, not at the first write.
    if (!cl.dataDir.empty()) {
        std::error_code ec;
        fs::create_directories(cl.dataDir, ec);
        if (!fs::is_directory(cl.dataDir, ec) || ::access(cl.dataDir.c_str(), W_OK) != 0)
            return failStart("cannot use \"" + cl.dataDir + "\" as the data folder");
        fs::permissions(cl.dataDir, fs::perms::owner_all, fs::perm_options::replace, ec);
        engine::FileUtils::setWritablePath(fs::absolute(cl.dataDir).string());
    } else if (botOpts) {
        const std::string folder = botDataFolder(cl.bot);
        if (!engine::FileUtils::createDirectories(folder))
            return failStart("cannot make the bot's data folder " + folder);
        engine::FileUtils::setWritablePath(folder);
    }

    // Where the game finds its server.
    DesktopPlatform::setConfigUrl(cl.configUrl.empty() ? desktop::kDefaultConfigUrl : cl.configUrl);
    if (!cl.caFile.empty()) {
        std::string why;
        if (!engine::HttpClient::shared().trustCertificates(cl.caFile, why))
            return failStart("--ca-file: " + why);
    }

    const long long frames =
        cl.frames > 0 ? cl.frames : (cl.screenshot.empty() ? -1 : kScreenshotFramesDefault);
    const std::string screenshot = cl.screenshot.empty() ? "" : fs::absolute(cl.screenshot).string();

    int rc = 0;
    if (cl.headless) {
        const engine::Size size =
            cl.width > 0 ? engine::Size(float(cl.width), float(cl.height)) : engine::defaultWindowSize(0);
        rc = runHeadless(cl, size, frames, screenshot, botOpts);
    } else if (!hasDisplay()) {
        rc = failStart(std::string("no display (DISPLAY and WAYLAND_DISPLAY are unset); ") + kHeadlessHint);
    } else {
        rc = runWindowed(cl, frames, screenshot);
    }
    // A transfer still running (a retry, the clock's next sample) ends here, and the replies'
    // callbacks with the screens they hold, before the libraries' exit handlers run.
    engine::HttpClient::shared().shutdown();
    engine::FontCache::clear();  // open fonts would otherwise outlive their cache at exit
    return rc;
}
