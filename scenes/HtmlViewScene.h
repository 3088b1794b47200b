// HtmlViewScene: one of the game's help pages (the asset folder's Html) in the web view, below
// the navigation bar, over the settings background. The screen that opens it sets szURL and
// eBack first; the bar's back button removes the web view and leads to eBack.
#pragma once
#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}
class VXWebView;

class HtmlViewScene : public engine::Layer {
public:
    static std::string szURL;
    static int eBack;
    // The web view of the page shown last; never cleared, so every later back removes again
    // (which does nothing when no view is shown).
    static VXWebView* webView;

    static engine::Scene* createScene();
    static HtmlViewScene* create();
    bool init() override;

    void createNavigate();
    void createBackground();
    void createWebview();

    // The rectangle the page is shown in, in screen pixels, y from the top.
    struct Rect {
        float x, y, width, height;
    };
    static Rect webViewRect();

protected:
    HtmlViewScene() = default;

private:
    void showPage();
    bool isLeaving() const;
};
