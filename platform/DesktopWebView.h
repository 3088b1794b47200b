// DesktopWebView: the desktop's stand-in for the phone's web view, taking the three calls the
// Java web-view class takes: display at a rectangle (screen pixels, y from the top), load a URL
// ("file:///android_asset/<path>" names a file of the asset folder), and remove (also when
// nothing is shown).
#pragma once
#include <string>

namespace DesktopWebView {

void display(int x, int y, int width, int height);
void updateURL(const std::string& url);
void remove();

// What the view shows now, for the shell and the tests.
struct State {
    bool shown = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string url;
    int removals = 0;  // remove() calls, shown or not
};
const State& state();
void reset();

// The asset path a "file:///android_asset/" URL names; "" for any other URL.
std::string assetPathOf(const std::string& url);

}  // namespace DesktopWebView
