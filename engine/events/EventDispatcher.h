// EventDispatcher: serves touches and keys to listeners in priority order. Order: fixed
// priorities below 0 (lowest first), then scene-graph listeners (the node drawn on top first),
// then fixed priorities above 0 (lowest first). Dispatch walks a retained copy of the list and
// skips listeners removed meanwhile, so handlers may add, remove or destroy anything.
#pragma once
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/events/Event.h"
#include "engine/events/EventListener.h"
#include "engine/math/Geometry.h"

namespace engine {

class Node;
class Touch;

class EventDispatcher {
public:
    // The listener serves while `node` runs and is removed with it (cleanup or destruction).
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0. With an `owner` the listener also serves only while the owner runs
    // and is removed with it (the order stays the fixed priority).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner = nullptr);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    size_t listenerCount() const { return listeners_.size(); }

    // While disabled (during scene transitions) input is dropped.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // `root` is the running scene, which gives the scene-graph order.
    void dispatchTouch(TouchPhase phase, Touch* touch, Node* root);
    void dispatchKey(KeyCode key, bool pressed, Node* root);
    void dispatchWheel(const Vec2& viewPoint, float steps, Node* root);

private:
    void add(EventListener* listener);
    std::vector<RefPtr<EventListener>> orderedListeners(EventListener::Kind kind, Node* root) const;

    std::vector<RefPtr<EventListener>> listeners_;
    unsigned long long nextOrder_ = 0;
    bool enabled_ = true;
};

}  // namespace engine
