// Links: opening a page or a help page with the browser program, never through a shell.
#include "platform/Links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"
#include "platform/DesktopSettings.h"

extern char** environ;

namespace {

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

}  // namespace

std::string Links::configuredUrl(const std::string& method) {
    const auto& links = DesktopSettings::current().links;
    if (auto it = links.find(method); it != links.end()) return it->second;
    std::string variable = "LUSTRAX_LINK_";
    for (char c : method) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* fromEnv = std::getenv(variable.c_str()); fromEnv && *fromEnv) return fromEnv;
    return std::string();
}

void DesktopPlatform::setBrowserCommand(const std::string& program) {
    DesktopSettings::current().browser = program;
}

namespace {

// Starts the browser program on one argument.
bool startBrowser(const std::string& target) {
    const std::string program = DesktopSettings::current().browser;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int rc = program.find('/') != std::string::npos
                 ? posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                 : posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        engine::log("Open link: cannot start %s (error %d)", program.c_str(), rc);
        return false;
    }
    // Reap the opener when it is done so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace

bool DesktopPlatform::openUrl(const std::string& url) {
    if (!isSafeWebUrl(url)) {
        engine::log("Open link refused: not a plain http(s) URL");
        return false;
    }
    if (!startBrowser(url)) return false;
    engine::log("Open link: %s", url.c_str());
    return true;
}

bool DesktopPlatform::openHelpPage(const std::string& page) {
    std::string path = engine::FileUtils::fullPathForFilename(page);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        engine::log("Open page: %s is not in the asset folder", page.c_str());
        return false;
    }
    path = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (!startBrowser(path)) return false;  // absolute, so never taken for an option
    engine::log("Open page: %s", path.c_str());
    return true;
}
