// EventDispatcher: ordering by priority and scene-graph position, dispatch over retained copies.
#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

namespace engine {

// Keeps one list of retained listeners and hands touch, key and wheel events to them. Both public
// add methods end in add(), which marks the listener registered and stamps it with a growing order
// number that later breaks ties. Each dispatch method takes a sorted copy from orderedListeners
// and walks that copy, so handlers can change the real list meanwhile. Removal clears registered_,
// and the walk checks that flag at each entry's turn before serving it.
void EventDispatcher::add(EventListener* listener) {
    listener->registered_ = true;
    listener->order_ = nextOrder_++;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    assert(listener && node && "scene-graph listener needs a listener and a node");
    if (!listener || !node) return;
    // A listener stores one node, one priority and one order number, so it can be listed only
    // once; a second add leaves the first registration as it was.
    if (listener->registered_) {
        log("EventDispatcher: a listener was added twice");
        return;
    }
    listener->node_ = node;
    // Priority 0 is what puts the listener in the scene-graph group when sorting. It is set again
    // here because a listener that was removed earlier may still carry a fixed priority.
    listener->fixedPriority_ = 0;
    add(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner) {
    assert(listener && priority != 0 && "fixed priority 0 is reserved for scene-graph listeners");
    if (!listener || priority == 0) return;
    if (listener->registered_) {
        log("EventDispatcher: a listener was added twice");
        return;
    }
    listener->node_ = owner;
    listener->fixedPriority_ = priority;
    add(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const auto& l) { return l.get() == listener; });
    if (it == listeners_.end()) return;
    RefPtr<EventListener> keep = *it;  // released after the list is consistent
    // Clearing the flag makes a dispatch that is already walking its copy skip this listener, and
    // it allows the listener to be added again.
    keep->registered_ = false;
    keep->node_ = nullptr;
    listeners_.erase(it);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    // Holds the removed listeners until the method returns, so that no listener is destroyed, with
    // whatever its handlers captured, while the loop still uses its iterator.
    std::vector<RefPtr<EventListener>> removed;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        if ((*it)->node_ == node) {
            (*it)->registered_ = false;
            (*it)->node_ = nullptr;
            removed.push_back(std::move(*it));
            it = listeners_.erase(it);
        } else {
            ++it;
        }
    }
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<RefPtr<EventListener>> removed;
    // The swap empties the list first, so code that runs when the listeners are released at the
    // end sees an empty list.
    removed.swap(listeners_);
    for (auto& l : removed) {
        l->registered_ = false;
        l->node_ = nullptr;
    }
}

namespace {
// Visit order of the tree: children below zero, the node, the rest.
void drawOrder(Node* node, std::unordered_map<const Node*, size_t>& order) {
    const auto& children = node->getChildren();
    size_t i = 0;
    // Stops at the first child with a z order of 0 or more, so it relies on the children being
    // sorted by z order.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) drawOrder(children[i], order);
    // The right side is evaluated before the map inserts the node, so numbering starts at 0. With
    // childless children at z -1 and 2, the first child gets 0, the node 1 and the second child 2.
    order[node] = order.size();
    for (; i < children.size(); ++i) drawOrder(children[i], order);
}
}  // namespace

std::vector<RefPtr<EventListener>> EventDispatcher::orderedListeners(EventListener::Kind kind,
                                                                     Node* root) const {
    std::vector<RefPtr<EventListener>> list;
    bool sceneGraph = false;
    for (const auto& l : listeners_) {
        if (l->getKind() != kind) continue;
        list.push_back(l);
        sceneGraph = sceneGraph || l->fixedPriority_ == 0;
    }
    std::unordered_map<const Node*, size_t> order;
    // The tree is walked only when a listener of this kind needs its position in it.
    if (sceneGraph && root) drawOrder(root, order);
    auto group = [](const EventListener* l) {
        return l->fixedPriority_ < 0 ? 0 : l->fixedPriority_ == 0 ? 1 : 2;
    };
    auto depth = [&](const EventListener* l) -> long long {
        auto it = order.find(l->node_);
        // A node outside the tree under root gets -1 and so sorts after the drawn nodes of its
        // group; with a null root this holds for all scene-graph listeners.
        return it == order.end() ? -1 : static_cast<long long>(it->second);
    };
    // Priorities 5, 0, -1 and -10 come out as -10, -1, 0, 5. Equal fixed priorities keep the order
    // of registration.
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
        const int ga = group(a.get()), gb = group(b.get());
        if (ga != gb) return ga < gb;
        if (ga == 1) {
            const long long da = depth(a.get()), db = depth(b.get());
            if (da != db) return da > db;  // drawn on top first
            return a->order_ > b->order_;  // same node: the newest first
        }
        if (a->fixedPriority_ != b->fixedPriority_) return a->fixedPriority_ < b->fixedPriority_;
        return a->order_ < b->order_;
    });
    return list;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch* touch, Node* root) {
    if (!enabled_ || !touch) return;
    RefPtr<Touch> keepTouch(touch);
    const int id = touch->getId();
    EventTouch event(phase);
    for (const auto& entry : orderedListeners(EventListener::Kind::TouchOneByOne, root)) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(entry.get());
        // Removed meanwhile (its node may be gone): skip it.
        if (!l->registered_) {
            // Drops the claim so that it does not linger on the listener should it be added again.
            l->claimed_.erase(id);
            continue;
        }
        // Keeps the node alive while its handler runs, even if the handler detaches it from the
        // tree.
        RefPtr<Node> keepNode(l->node_);
        event.setCurrentTarget(l->node_);
        if (phase == TouchPhase::Began) {
            if (!l->isServing() || !l->onTouchBegan) continue;
            const bool claimed = l->onTouchBegan(touch, &event);
            // The handler may have removed its own listener; then neither its claim nor its
            // swallowing counts.
            if (claimed && l->registered_) {
                l->claimed_.insert(id);
                if (l->swallow_) break;
            }
        } else {
            if (!l->hasClaimed(id)) continue;
            // The end of a touch gives up the claim before the serving check, so a disabled
            // listener does not keep the id of a finished touch. Inside the ended and cancelled
            // handlers hasClaimed is therefore already false.
            if (phase != TouchPhase::Moved) l->claimed_.erase(id);
            if (!l->isServing()) continue;
            auto& handler = phase == TouchPhase::Moved   ? l->onTouchMoved
                            : phase == TouchPhase::Ended ? l->onTouchEnded
                                                         : l->onTouchCancelled;
            if (handler) handler(touch, &event);
            // Swallowing stops the walk even when no handler is set for this phase.
            if (l->swallow_) break;
        }
        if (event.isStopped()) break;
    }
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed, Node* root) {
    if (!enabled_) return;
    EventKeyboard event(key, pressed);
    for (const auto& entry : orderedListeners(EventListener::Kind::Keyboard, root)) {
        auto* l = static_cast<EventListenerKeyboard*>(entry.get());
        if (!l->registered_ || !l->isServing()) continue;
        RefPtr<Node> keepNode(l->node_);
        event.setCurrentTarget(l->node_);
        // Keys have no claims as touches do: a release goes to the listeners serving at that
        // moment, whether or not they got the press.
        auto& handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (handler) handler(key, &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::dispatchWheel(const Vec2& viewPoint, float steps, Node* root) {
    if (!enabled_) return;
    EventWheel event(viewPoint, steps);
    for (const auto& entry : orderedListeners(EventListener::Kind::Wheel, root)) {
        auto* l = static_cast<EventListenerWheel*>(entry.get());
        if (!l->registered_ || !l->isServing()) continue;
        RefPtr<Node> keepNode(l->node_);
        event.setCurrentTarget(l->node_);
        // No hit test is made here, so a handler has to compare the event's view location with its
        // own node.
        if (l->onWheel) l->onWheel(&event);
        if (event.isStopped()) break;
    }
}

}  // namespace engine
