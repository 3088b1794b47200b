// PopupBase: opening, the bounce, the outside-tap and back-key rules and closing.
#include "ui/PopupBase.h"

#include <algorithm>

#include "engine/actions/CompositeActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/scene/Sprite.h"
#include "ui/ActivityIndicator.h"
#include "ui/WidgetFactory.h"

// Opens a panel over a scene with a bounce and closes it again, while static counters keep stacked
// popups and the bar beneath in step. A modal popup enters TOTAL_POPUPS in initWithLayer and
// leaves it through onCancel or, if its scene goes first, through cleanup; bCounted stops the
// second path from counting again. CNT_POPUP records the turns taken at a key press, and
// REMOVE_BACK_KEY tells the bar that a popup has used it.
int PopupBase::TOTAL_POPUPS = 0;
int PopupBase::CNT_POPUP = 0;
bool PopupBase::REMOVE_BACK_KEY = false;

PopupBase* PopupBase::createWithLayer(engine::Node* parent, const std::string& background, int zOrder,
                                      bool modal) {
    return engine::makeAutoreleased(
        new PopupBase(), [&](PopupBase* p) { return p->initWithLayer(parent, background, zOrder, modal); });
}

bool PopupBase::initWithLayer(engine::Node* parent, const std::string& background, int zOrder, bool modal) {
    if (!initWithColor(engine::Color4B(0, 0, 0, modal ? 128 : 0))) return false;
    // Must be set before addChild below: a parent already on stage can trigger onEnter at once,
    // and onEnter reads it to decide whether to listen.
    bModal = modal;

    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    panel = newSprite(background, size.width / 2, size.height / 2, this, 1, SCALE_FIT);
    if (!panel) {
        // Keep the popup usable without its picture (the failure is logged by newSprite).
        panel = engine::Node::create();
        panel->setContentSize(size);
        panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        panel->setPosition(size.width / 2, size.height / 2);
        addChild(panel, 1);
    }
    if (parent) parent->addChild(this, zOrder);
    animation(panel);

    if (modal) {
        ++TOTAL_POPUPS;
        bCounted = true;
        engine::log("Popup Added: %d", TOTAL_POPUPS);
        // A flag left by an earlier popup would make the bar ignore a later back press.
        REMOVE_BACK_KEY = false;
    }
    return true;
}

void PopupBase::animation(engine::Node* sprite) {
    if (!sprite) return;
    // The target scale is read before it is zeroed. A panel at 0.8 grows from 0 to 0.8, dips to
    // 0.72, overshoots to 0.84 and settles at 0.8.
    float s = sprite->getScale();
    sprite->setScale(0);
    sprite->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.5f, s), engine::ScaleTo::create(0.1f, 0.9f * s),
        engine::ScaleTo::create(0.1f, 1.05f * s), engine::ScaleTo::create(0.05f, s)));
}

void PopupBase::onEnter() {
    engine::LayerColor::onEnter();
    if (bModal && !bListening) {
        bListening = true;
        listenForTouches(true);
        listenForKeys();
    }
}

void PopupBase::onExit() { engine::LayerColor::onExit(); }

void PopupBase::cleanup() {
    if (bCounted) {
        bCounted = false;
        TOTAL_POPUPS = std::max(0, TOTAL_POPUPS - 1);
        CNT_POPUP = 0;
        engine::log("Popup Removed: %d", TOTAL_POPUPS);
    }
    engine::LayerColor::cleanup();
}

// Claiming the touch is what brings its end to onTouchEnded, where the outside-tap rule is
// applied.
bool PopupBase::onTouchBegan(engine::Touch*, engine::Event*) { return true; }

void PopupBase::onTouchMoved(engine::Touch*, engine::Event*) {}

bool PopupBase::isUnderIndicator() const { return ActivityIndicator::me != nullptr; }

void PopupBase::onTouchEnded(engine::Touch* touch, engine::Event*) {
    if (isUnderIndicator()) return;
    engine::Vec2 point = engine::Node::convertViewToWorld(touch->getLocationInView());
    // The panel's box is in this layer's space; the layer sits at the origin of the world.
    engine::Vec2 local = convertToNodeSpace(point);
    if (!panel->getBoundingBox().containsPoint(local)) onCancel(false);
}

void PopupBase::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (isUnderIndicator()) return;
    if (key == engine::KeyCode::Back && CNT_POPUP == 0) {
        // Count this popup's turn before it goes, so the later popups see the press as taken.
        retain();
        onCancel(true);
        ++CNT_POPUP;
        // With two popups open, the first closes, leaving TOTAL_POPUPS at 1 and CNT_POPUP at 1.
        // The second then only counts itself, reaching 2, which equals TOTAL_POPUPS + 1 and resets
        // the turn for the next press.
        if (CNT_POPUP == TOTAL_POPUPS + 1) CNT_POPUP = 0;
        release();
        return;
    }
    ++CNT_POPUP;
    if (CNT_POPUP == TOTAL_POPUPS + 1) CNT_POPUP = 0;
}

void PopupBase::onCancel(bool byBackKey) {
    // Cleared first, because the removal at the end runs cleanup, which would otherwise lower the
    // count again.
    bCounted = false;
    --TOTAL_POPUPS;
    if (TOTAL_POPUPS < 0) TOTAL_POPUPS = 0;
    REMOVE_BACK_KEY = byBackKey;
    engine::log("Popup Removed: %d", TOTAL_POPUPS);
    playEffect("Sound/action_click.mp3");
    if (!byBackKey) CNT_POPUP = 0;
    // This can drop the last reference, so it comes last; onKeyReleased holds its own reference
    // because it still has counting to do.
    removeFromParentAndCleanup(true);
}

// Meant for a moment with no modal popup open: with the total at 0, the bar would act on the back
// key under one.
void PopupBase::initPopupBase() {
    TOTAL_POPUPS = 0;
    CNT_POPUP = 0;
    REMOVE_BACK_KEY = false;
}
