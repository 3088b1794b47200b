// ScrollView: a vertical window onto a taller container node. The finger drags the container,
// a flick keeps it moving and slowing down, and past either end it stretches (with bounce) and
// springs back. Children are clipped to the window. A touch that moves less than
// kDragThreshold points does not scroll, so the menus inside can treat it as a tap; the view
// does not swallow, so those menus (and views underneath) see the same touch.
#pragma once
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Node.h"

namespace engine {

class ScrollView : public Node {
public:
    static constexpr float kDragThreshold = 8;

    // The container defaults to an empty node; its content size sets the scroll range.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool initWithViewSize(const Size& viewSize, Node* container);

    void setContainer(Node* container);
    Node* getContainer() const { return container_; }
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return getContentSize(); }
    void setBounceable(bool bounce) { bounceable_ = bounce; }
    bool isBounceable() const { return bounceable_; }
    void setSwallowTouches(bool swallow);

    // The container's position; animated moves ease out over 0.3 s.
    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    // The container's y range: lowest (its top at the window's top) and highest (its bottom at
    // the window's bottom). A container shorter than the window stays at its top.
    float minOffsetY() const;
    float maxOffsetY() const;

    bool isDragging() const { return dragging_; }
    // Not touched, not gliding and not springing back.
    bool isSettled() const;
    // Whether a world point lies in the window.
    bool viewContains(const Vec2& worldPoint) const;

    void onEnter() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const DrawState& parentState) override;

protected:
    ScrollView() = default;

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(bool fling);
    void setOffsetY(float y);
    float clampY(float y) const;
    void startSpringBack();

    Node* container_ = nullptr;  // a child, owned as children are
    RefPtr<EventListenerTouchOneByOne> listener_;
    bool bounceable_ = true;
    bool touching_ = false, dragging_ = false;
    float clock_ = 0;
    float velocity_ = 0;
    struct Sample {
        float time, y;
    };
    std::vector<Sample> samples_;
    bool springing_ = false;
    float springFrom_ = 0, springTo_ = 0, springTime_ = 0;
    float springDuration_ = 0.3f;
};

}  // namespace engine
