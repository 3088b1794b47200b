// The desktop web view: keeps what is shown for the shell and the tests; the surface draws it.
#include "platform/DesktopWebView.h"

#include "engine/base/Log.h"
#include "platform/WebViewSurface.h"

namespace {

const std::string kAssetPrefix = "file:///android_asset/";

DesktopWebView::State& current() {
    static DesktopWebView::State state;
    return state;
}

}  // namespace

namespace DesktopWebView {

void display(int x, int y, int width, int height) {
    State& s = current();
    s.shown = true;
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    WebViewSurface::show(x, y, width, height);
}

void updateURL(const std::string& url) {
    // Recorded even when the page is refused below; the surface is then not told to load anything.
    current().url = url;
    const std::string page = assetPathOf(url);
    if (page.empty()) {
        engine::log("Web view: %s is not a page of the game", url.c_str());
        return;
    }
    WebViewSurface::load(page);
}

void remove() {
    State& s = current();
    s.shown = false;
    s.url.clear();
    // Counts calls to remove() since the last reset().
    ++s.removals;
    WebViewSurface::hide();
}

const State& state() { return current(); }

// Hides the surface without counting a removal, then returns the recorded state to its defaults.
void reset() {
    WebViewSurface::hide();
    current() = State();
}

// Strips the prefix, leaving for example Html/help_Legal_TOS.html. A URL shorter than the prefix
// simply fails the comparison, and the bare prefix also gives an empty path, which updateURL()
// refuses.
std::string assetPathOf(const std::string& url) {
    if (url.compare(0, kAssetPrefix.size(), kAssetPrefix) != 0) return "";
    return url.substr(kAssetPrefix.size());
}

}  // namespace DesktopWebView
