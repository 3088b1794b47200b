// Links: which page a link method opens, checked before it goes to the browser.
#include "platform/Links.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"
#include "platform/BrowserLauncher.h"
#include "platform/DesktopSettings.h"

namespace {

// Only a plain http(s) URL goes to the browser: no other scheme (file:, a handler) and no
// characters a URL never contains.
bool isSafeWebUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    if (url.size() > 2000) return false;
    for (unsigned char c : url) {
        // Leaves printable ASCII without the listed characters. The unsigned loop variable puts
        // the bytes of non-ASCII text at 0x80 and above, so they are refused; such text has to
        // arrive percent-encoded.
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`') return false;
    }
    return true;
}

}  // namespace

std::string Links::configuredUrl(const std::string& method) {
    const auto& links = DesktopSettings::current().links;
    // An entry in the settings wins even if its string is empty; the environment is then not
    // asked.
    if (auto it = links.find(method); it != links.end()) return it->second;
    std::string variable = "LUSTRAX_LINK_";
    // "facebookPage" is looked up as LUSTRAX_LINK_FACEBOOKPAGE. A variable that is set but empty
    // counts as not set.
    for (char c : method) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* fromEnv = std::getenv(variable.c_str()); fromEnv && *fromEnv) return fromEnv;
    return std::string();
}

void DesktopPlatform::setBrowserCommand(const std::string& program) {
    DesktopSettings::current().browser = program;
}

bool DesktopPlatform::openUrl(const std::string& url) {
    if (!isSafeWebUrl(url)) {
        engine::log("Open link refused: not a plain http(s) URL");
        return false;
    }
    if (!launchBrowser(DesktopSettings::current().browser, url)) return false;
    engine::log("Open link: %s", url.c_str());
    return true;
}

bool DesktopPlatform::openHelpPage(const std::string& page) {
    std::string path = engine::FileUtils::fullPathForFilename(page);
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        engine::log("Open page: %s is not in the asset folder", page.c_str());
        return false;
    }
    // The launcher gets a path that does not depend on the working directory, with "." and ".."
    // parts folded away.
    path = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (!launchHelpPage(DesktopSettings::current().browser, path)) return false;
    engine::log("Open page: %s", path.c_str());
    return true;
}
