// Layer: a full-screen node with overridable touch and key handlers, and LayerColor, a layer
// filled with one colour.
#pragma once
#include "engine/events/KeyCode.h"
#include "engine/scene/Node.h"

namespace engine {

class Touch;
class Event;
class EventListenerTouchOneByOne;
class EventListenerKeyboard;

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;  // content size = visible size, anchor (0,0), position (0,0)

    // Handlers a subclass overrides; the listeners below call them.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onKeyPressed(KeyCode key, Event* event);
    virtual void onKeyReleased(KeyCode key, Event* event);

    // Registers a one-by-one touch listener calling the handlers above: scene-graph priority
    // when fixedPriority is 0, else that fixed priority. Returns it (owned by the dispatcher,
    // removed with this layer).
    EventListenerTouchOneByOne* listenForTouches(bool swallow, int fixedPriority = 0);
    // Registers a keyboard listener (scene-graph priority) calling the key handlers above.
    EventListenerKeyboard* listenForKeys();

protected:
    Layer() = default;
};

class LayerColor : public Layer {
public:
    // Covers the visible size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    static LayerColor* create();  // transparent
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    LayerColor() = default;
};

}  // namespace engine
