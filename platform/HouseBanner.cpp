// HouseBanner: the banner bar of the desktop stand-in.
#include "platform/HouseBanner.h"

#include "app/GameState.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Label.h"
#include "ui/WidgetFactory.h"

namespace {

// Keeps one banner node in a holder shared by show(), hide() and get(), and attaches it to the
// running scene. show() builds the bar on first use and later only moves it, while hide() detaches
// it and drops the reference, so the next show() builds a new one. The holder itself is never
// deleted.
engine::RefPtr<engine::Node>& banner() {
    static auto* b = new engine::RefPtr<engine::Node>();
    return *b;
}

engine::Node* createBanner() {
    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    // At twice DESIGN_HEIGHT the bar comes out 200 units high.
    float height = size.height * 100.0f / DESIGN_HEIGHT;
    auto* layer = engine::LayerColor::create(engine::Color4B(30, 20, 60, 230), size.width, height);
    layer->setName("HouseBanner");
    // The bar is 100 design pixels high; its line grows with it on bigger screens.
    int fontSize = static_cast<int>(24 * getFitScale());
    if (engine::Label* text =
            newLabel("Lustrax: a new shared game every two minutes", "Fonts/ROBOTO-BLACK.TTF", fontSize,
                     size.width / 2, height / 2, layer, 1, SCALE_NONE)) {
        text->setColor(engine::Color3B(255, 220, 120));
    }
    return layer;
}

}  // namespace

void HouseBanner::show() {
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return;
    auto& b = banner();
    if (!b) b = createBanner();
    if (b->getParent() == scene) return;
    // A node has one parent at a time; the holder's reference keeps the bar alive between the two
    // scenes.
    if (b->getParent()) b->removeFromParentAndCleanup(true);
    scene->addChild(b.get(), 1900);
}

void HouseBanner::hide() {
    auto& b = banner();
    if (b && b->getParent()) b->removeFromParentAndCleanup(true);
    b.reset();
}

engine::Node* HouseBanner::get() { return banner().get(); }
