// The desktop web view: for now the page opens in the user's browser, as the sign-in scene's
// pages did; the rectangle is kept for a view drawn inside the game's window.
#include "platform/DesktopWebView.h"

#include "engine/base/Log.h"
#include "platform/DesktopPlatform.h"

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
    engine::log("Web view at %d,%d %dx%d", x, y, width, height);
}

void updateURL(const std::string& url) {
    current().url = url;
    const std::string page = assetPathOf(url);
    if (page.empty()) {
        engine::log("Web view: %s is not a page of the game", url.c_str());
        return;
    }
    DesktopPlatform::openHelpPage(page);
}

void remove() {
    State& s = current();
    s.shown = false;
    s.url.clear();
    ++s.removals;
}

const State& state() { return current(); }

void reset() { current() = State(); }

std::string assetPathOf(const std::string& url) {
    if (url.compare(0, kAssetPrefix.size(), kAssetPrefix) != 0) return "";
    return url.substr(kAssetPrefix.size());
}

}  // namespace DesktopWebView
