// BrowserLauncher in the browser: the link opens in a new tab, cut off from this page
// (noopener, so the page it opens cannot reach back into the game).
#include "platform/BrowserLauncher.h"

#include <emscripten.h>

#include "engine/base/Log.h"

// clang-format off
// With noopener window.open answers null whether or not the tab opened, so only an error thrown
// (a URL the browser refuses) is seen here; a blocked pop-up shows the browser's own notice.
EM_JS(int, lx_open_tab, (const char* url), {
    try {
        window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
        return 1;
    } catch (error) {
        return 0;
    }
});

// The file's bytes from the page's packed file system, shown from a blob: address of their own.
EM_JS(int, lx_open_packed_page, (const char* path), {
    try {
        const bytes = FS.readFile(UTF8ToString(path));
        const url = URL.createObjectURL(new Blob([bytes], {type: "text/html"}));
        window.open(url, "_blank", "noopener,noreferrer");
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        return 1;
    } catch (error) {
        return 0;
    }
});
// clang-format on

bool launchBrowser(const std::string&, const std::string& url) {
    if (lx_open_tab(url.c_str())) return true;
    engine::log("Open link: the browser refused to open the page");
    return false;
}

bool launchHelpPage(const std::string&, const std::string& path) {
    if (lx_open_packed_page(path.c_str())) return true;
    engine::log("Open page: the browser refused to open %s", path.c_str());
    return false;
}
