// The desktop's web view: an HtmlView over the running scene at the given rectangle. External
// links go to the user's browser; the view stays until hidden (or its scene goes).
#include "platform/WebViewSurface.h"

#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/HtmlView.h"
#include "platform/DesktopPlatform.h"

namespace {

// Above everything the scenes draw, as the phone's web view is above the game's surface.
constexpr int kOverScene = 1 << 20;
constexpr float kPageWidth = 640;

engine::RefPtr<engine::HtmlView>& current() {
    static engine::RefPtr<engine::HtmlView> view;
    return view;
}

}  // namespace

namespace WebViewSurface {

void show(int x, int y, int width, int height) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return;
    engine::RefPtr<engine::HtmlView>& view = current();
    if (!view) {
        view = engine::HtmlView::create(engine::Size(float(width), float(height)));
        // Pages read alike on every screen: CSS pixels of the 640-point-wide phone.
        view->setZoom(engine::Director::getInstance()->getVisibleSize().width / kPageWidth);
        view->onExternalLink = [](const std::string& url) { DesktopPlatform::openUrl(url); };
    }
    if (view->getParent() != scene) {
        view->removeFromParent();
        scene->addChild(view.get(), kOverScene);
    }
    const float screenHeight = engine::Director::getInstance()->getVisibleSize().height;
    view->setAnchorPoint(engine::Vec2(0, 0));
    view->setContentSize(engine::Size(float(width), float(height)));
    view->setPosition(engine::Vec2(float(x), screenHeight - float(y) - float(height)));
}

void load(const std::string& page) {
    if (current()) current()->loadPage(page);
}

void hide() {
    engine::RefPtr<engine::HtmlView> view = std::move(current());
    if (view) view->removeFromParent();
}

engine::Node* view() { return current().get(); }

}  // namespace WebViewSurface
