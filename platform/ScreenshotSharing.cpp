// ScreenshotSharing: the desktop's share sheet, a copy into the pictures folder.
#include "platform/ScreenshotSharing.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <glib.h>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/director/MessageBox.h"
#include "engine/services/FileUtils.h"
#include "platform/DesktopSettings.h"

// Copies the last captured screen into the pictures folder and tells the player the result in a
// message box. The file name carries the local time to the second, with a counter added when that
// name is taken.
void ScreenshotSharing::share() {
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
    // A second share within the same second gets "-2" before the extension, a third "-3". The
    // counter stops at 999, which bounds the loop.
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = folder / (std::string("Lustrax-") + stamp + "-" + std::to_string(n) + ".png");
    ec.clear();
    // Without an overwrite option an existing target is an error, so an older picture is never
    // replaced. A folder that could not be created also shows up here as a failed copy.
    fs::copy_file(source, target, fs::copy_options::none, ec);
    if (ec) {
        engine::log("Share: cannot copy the screenshot to %s: %s", target.c_str(), ec.message().c_str());
        engine::showMessageBox("The screenshot could not be saved: " + ec.message(), "Share");
        return;
    }
    engine::log("Share: screenshot saved to %s", target.c_str());
    engine::showMessageBox("Screenshot saved to " + target.string(), "Share");
}

void DesktopPlatform::setPicturesDirectory(const std::string& directory) {
    DesktopSettings::current().picturesDirectory = directory;
}

// The directory set by the shell comes first, then the desktop's configured pictures folder, then
// "Pictures" under HOME. Without HOME the result is "./Pictures", relative to the working
// directory.
std::string DesktopPlatform::getPicturesDirectory() {
    const std::string& chosen = DesktopSettings::current().picturesDirectory;
    if (!chosen.empty()) return chosen;
    if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Pictures";
}
