// Layer and LayerColor: full-screen nodes with overridable input handlers.
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/render/Renderer.h"

namespace engine {

Layer* Layer::create() {
    return makeAutoreleased(new Layer, [](Layer* l) { return l->init(); });
}

// The visible size is read once, at this call. Subclasses that want another size set it
// afterwards, as LayerColor does.
bool Layer::init() {
    setAnchorPoint(Vec2(0, 0));
    setPosition(Vec2(0, 0));
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

bool Layer::onTouchBegan(Touch*, Event*) { return false; }
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onKeyPressed(KeyCode, Event*) {}
void Layer::onKeyReleased(KeyCode, Event*) {}

// The lambdas go through the virtual handlers, so a subclass's overrides are reached. Each call
// makes and registers a new listener, so calling this twice registers two.
EventListenerTouchOneByOne* Layer::listenForTouches(bool swallow, int fixedPriority) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    // The listener dies with the layer (removed on cleanup/destruction), so `this` stays valid.
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Zero selects scene-graph priority, so it can't be used as a fixed priority; -1 or 5, for
    // example, takes the second branch. That branch passes the layer as well, which ties the
    // listener to its lifetime.
    if (fixedPriority == 0)
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    else
        dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority, this);
    return listener;
}

// Works like listenForTouches, but there is no choice of priority: the layer itself is always the
// scene-graph node.
EventListenerKeyboard* Layer::listenForKeys() {
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](KeyCode k, Event* e) { onKeyPressed(k, e); };
    listener->onKeyReleased = [this](KeyCode k, Event* e) { onKeyReleased(k, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return listener;
}

// -- LayerColor ---------------------------------------------------------------------------------

LayerColor* LayerColor::create() { return create(Color4B(0, 0, 0, 0)); }

LayerColor* LayerColor::create(const Color4B& color) {
    return makeAutoreleased(new LayerColor, [&](LayerColor* l) { return l->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return makeAutoreleased(new LayerColor,
                            [&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

// Passes the visible size on to the sized overload, so both ways of creating a layer share one
// setup.
bool LayerColor::initWithColor(const Color4B& color) {
    const Size size = Director::getInstance()->getVisibleSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The base init must come first: it sets the content size to the visible size, which would
    // otherwise overwrite the width and height given here.
    if (!Layer::init()) return false;
    setContentSize(Size(width, height));
    // The colour is split between two node properties: Color4B(255, 0, 0, 128) becomes colour
    // (255, 0, 0) and opacity 128. No separate fill colour is kept, so later changes to either
    // property alter the fill.
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

// Colour and opacity come from the draw state handed in, not from the node's own getters. At
// opacity 0 nothing is sent to the renderer, so a layer from the parameterless create() costs no
// draw call. The rectangle starts at (0,0) in the layer's own space, and the transform places it
// in the world.
void LayerColor::draw(Renderer& renderer, const DrawState& state) {
    if (state.opacity == 0) return;
    const Size& size = getContentSize();
    renderer.drawSolidRect(Rect(0, 0, size.width, size.height), state.transform,
                           Color4B(state.color, state.opacity));
}

}  // namespace engine
