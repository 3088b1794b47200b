// The browser build's web view: no HTML engine here, so the page opens in a tab of its own.
#include "platform/WebViewSurface.h"

#include "platform/DesktopPlatform.h"

namespace WebViewSurface {

void show(int, int, int, int) {}

void load(const std::string& page) { DesktopPlatform::openHelpPage(page); }

void hide() {}

engine::Node* view() { return nullptr; }

}  // namespace WebViewSurface
