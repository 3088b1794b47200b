// ActivityIndicator: the busy spinner over a node.
#include "ui/ActivityIndicator.h"

#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"

// Shows one shared dimming layer with a turning spinner over a chosen node. The path is
// getInstance(), then startAnimating(), which adds the layer to the node and starts the spin, then
// stopAnimating(), which undoes both. The static pointer me follows stage entry and exit, while
// bAnimating keeps its value when the layer leaves the stage with its screen.
ActivityIndicator* ActivityIndicator::me = nullptr;

ActivityIndicator* ActivityIndicator::getInstance() {
    // The new instance is autoreleased and me holds no reference to it, so it lives on only if
    // startAnimating() soon hands it to a parent; otherwise the destructor resets me.
    if (!me) {
        me =
            engine::makeAutoreleased(new ActivityIndicator(), [](ActivityIndicator* a) { return a->init(); });
    }
    return me;
}

ActivityIndicator::~ActivityIndicator() {
    // The check keeps a dying old instance from clearing a pointer that already names a newer one.
    if (me == this) me = nullptr;
}

bool ActivityIndicator::init() {
    if (!initWithColor(engine::Color4B(0, 0, 0, 150))) return false;
    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    spinner = engine::Sprite::create("ActivityIndicator/ActivityIndicatorWhite.png");
    if (!spinner) {
        engine::log("ActivityIndicator: cannot load ActivityIndicator/ActivityIndicatorWhite.png");
        spinner = engine::Sprite::create();  // an empty sprite keeps the behaviour
    }
    spinner->setPosition(size.width / 2, size.height / 2);
    addChild(spinner);
    bAnimating = false;
    bHideWhenStopped = true;
    return true;
}

void ActivityIndicator::startAnimating(engine::Node* node) {
    if (!node) return;
    if (bAnimating) return;  // already shown: a second start would stack the spin
    bAnimating = true;
    me = this;
    node->addChild(this, 2000);
    spinner->setVisible(true);
    engine::Sprite* turned = spinner;
    // Each round turns by 30 degrees and then waits 0.1 s, so twelve rounds make a full turn in
    // about 1.2 s.
    spinner->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::CallFunc::create([turned] { turned->setRotation(turned->getRotation() + 30); }),
        engine::DelayTime::create(0.1f))));
}

void ActivityIndicator::stopAnimating() {
    if (!bAnimating) {
        // An instance made by getInstance() and never shown must not count as on screen.
        if (me == this && !getParent()) me = nullptr;
        return;
    }
    bAnimating = false;
    spinner->stopAllActions();
    updateVisibility();
    // me is cleared before the removal because that may drop the last reference and delete this
    // object; no member is touched afterwards.
    if (me == this) me = nullptr;
    removeFromParentAndCleanup(true);
}

void ActivityIndicator::updateVisibility() {
    if (bHideWhenStopped && !bAnimating) spinner->setVisible(false);
}

void ActivityIndicator::setPosition(const engine::Vec2& position) {
    if (spinner) spinner->setPosition(position);
}

void ActivityIndicator::onEnter() {
    engine::LayerColor::onEnter();
    // A layer that comes back to the stage still animating becomes the current one again, unless
    // another instance has taken me.
    if (bAnimating && !me) me = this;
    if (!bListening) {
        bListening = true;
        listenForTouches(true);
    }
}

void ActivityIndicator::onExit() {
    // Leaving the stage with its screen: it is no longer shown.
    if (me == this) me = nullptr;
    engine::LayerColor::onExit();
}

bool ActivityIndicator::onTouchBegan(engine::Touch*, engine::Event*) { return true; }

void ActivityIndicator::onTouchMoved(engine::Touch*, engine::Event*) {}

void ActivityIndicator::onTouchEnded(engine::Touch*, engine::Event*) {}
