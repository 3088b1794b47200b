// WebViewSurface: what DesktopWebView shows its page on. On the desktop an HTML view inside the
// game's window; in the browser build (no HTML engine there) the page opens in a tab.
#pragma once
#include <string>

namespace engine {
class Node;
}

namespace WebViewSurface {

// The rectangle in screen pixels, y from the top.
void show(int x, int y, int width, int height);
// `page`: a page of the asset folder ("Html/help_Legal_TOS.html").
void load(const std::string& page);
void hide();

// The view in the window while shown (nullptr otherwise and in the browser), for the tests.
engine::Node* view();

}  // namespace WebViewSurface
