// HtmlViewScene: background, bar, and the page in the web view once the slide-in has ended.
#include "scenes/HtmlViewScene.h"

#include <cstdio>

#include "bridge/VXWebView.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "ui/NavigateView.h"
#include "ui/WidgetFactory.h"

std::string HtmlViewScene::szURL;
int HtmlViewScene::eBack = 0;
VXWebView* HtmlViewScene::webView = nullptr;

engine::Scene* HtmlViewScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (HtmlViewScene* layer = create()) scene->addChild(layer);
    return scene;
}

HtmlViewScene* HtmlViewScene::create() {
    return engine::makeAutoreleased(new HtmlViewScene(), [](HtmlViewScene* layer) { return layer->init(); });
}

bool HtmlViewScene::init() {
    if (!engine::Layer::init()) return false;
    setName("HtmlViewScene");
    createNavigate();
    createBackground();
    createWebview();
    return true;
}

void HtmlViewScene::createNavigate() {
    NavigateView::createWithLayer(this, -1, -1, -1, -1, -1);
    NavigateView::eBack = eBack;
}

void HtmlViewScene::createBackground() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    newSprite("Images/Settings/settings_bg", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
}

void HtmlViewScene::createWebview() {
    // Shown as the 0.5 s slide-in ends, over the settled screen.
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f),
                                       engine::CallFunc::create([this] { showPage(); })));
}

HtmlViewScene::Rect HtmlViewScene::webViewRect() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const double w = size.width, h = size.height;
    return {0, static_cast<float>(112 * h / 1136), static_cast<float>(w),
            static_cast<float>(1024 * h / 1136)};
}

bool HtmlViewScene::isLeaving() const {
    engine::Director* director = engine::Director::getInstance();
    for (engine::Scene* scene : {director->getNextScene(), director->getRunningScene()}) {
        auto* transition = dynamic_cast<engine::TransitionScene*>(scene);
        if (transition && transition->getOutScene() == getParent()) return true;
    }
    return false;
}

void HtmlViewScene::showPage() {
    // Back during the slide-in: the page must not open over the next screen.
    if (isLeaving()) return;
    // The last view is kept for the rest of the run; the one it replaces is let go.
    VXWebView* view = new VXWebView();
    view->init();
    if (webView) webView->release();
    webView = view;
    char url[1024];
    std::snprintf(url, sizeof url, "file:///android_asset/%s", szURL.c_str());
    const Rect r = webViewRect();
    webView->showWebView(url, r.x, r.y, r.width, r.height);
}
