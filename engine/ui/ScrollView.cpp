// ScrollView: dragging, gliding, bounce and clipping.
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Scrolls a container node vertically inside a clipped window by changing the container's
// position. Touch callbacks drag it and record timed samples; on release these give a speed, and
// update then lets the container glide, slow down and, if it lies outside its range, spring back.
// A touch, a glide and a spring exclude one another in update, in that order of precedence: touch,
// then spring, then glide. The scroll range is worked out anew from the current sizes whenever it
// is needed, so a container that grows needs no extra call.
constexpr float kGlideDecayPerSecond = 0.05f;  // share of the speed left after one second
constexpr float kStopSpeed = 10;               // points per second
constexpr float kVelocityWindow = 0.1f;        // seconds of finger movement that make a flick
constexpr float kStretchFactor = 0.5f;         // a drag past an end moves half as far
}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    return makeAutoreleased(new ScrollView,
                            [&](ScrollView* s) { return s->initWithViewSize(viewSize, container); });
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Node::init()) return false;
    setContentSize(viewSize);
    // Set before the listener is registered, because the touch handlers use container_ without a
    // null check.
    setContainer(container ? container : Node::create());
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(false);
    // The listener goes with this node (cleanup or destruction), so `this` outlives it.
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch*, Event*) { touchEnded(true); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchEnded(false); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                          this);
    return true;
}

void ScrollView::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ScrollView::setContainer(Node* container) {
    // Ignoring null means the view keeps a container once it has one.
    if (!container || container == container_) return;
    if (container_) removeChild(container_, true);
    container_ = container;
    // With the anchor at the lower left corner, the container's position is the offset of its
    // bottom edge, which the range formulas rely on.
    container_->setAnchorPoint(Vec2(0, 0));
    addChild(container_);
}

void ScrollView::setViewSize(const Size& size) { setContentSize(size); }

void ScrollView::setSwallowTouches(bool swallow) { listener_->setSwallowTouches(swallow); }

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

// A window of 400 over a container of 1000 gives -600: the bottom lies 600 below the window and
// the tops meet.
float ScrollView::minOffsetY() const {
    return getContentSize().height - container_->getContentSize().height * container_->getScaleY();
}

// A container of 300 in a window of 400 has a minimum of 100, so the maximum is 100 too and it
// stays at the top. This also keeps the minimum from exceeding the maximum, which std::clamp
// requires.
float ScrollView::maxOffsetY() const { return std::max(0.0f, minOffsetY()); }

float ScrollView::clampY(float y) const { return std::clamp(y, minOffsetY(), maxOffsetY()); }

bool ScrollView::isSettled() const { return !touching_ && !springing_ && velocity_ == 0; }

bool ScrollView::viewContains(const Vec2& worldPoint) const { return hitTest(worldPoint); }

void ScrollView::setOffsetY(float y) { container_->setPosition(Vec2(container_->getPositionX(), y)); }

// Ends any glide or spring first. The offset is not clamped, so a caller can place the container
// outside its range.
void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    velocity_ = 0;
    springing_ = false;
    if (!animated) {
        container_->setPosition(offset);
        return;
    }
    // Only y is animated; x jumps at once.
    container_->setPositionX(offset.x);
    springing_ = true;
    springFrom_ = container_->getPositionY();
    springTo_ = offset.y;
    springTime_ = 0;
}

bool ScrollView::touchBegan(Touch* touch) {
    // One finger at a time: a second touch is refused while the first is held.
    if (touching_) return false;
    // A node can be visible itself while an ancestor is hidden, so the whole chain is checked.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    if (!viewContains(touch->getLocation())) return false;
    touching_ = true;
    dragging_ = false;
    // Touching a moving view stops it where it is; touchEnded starts a spring if that leaves it
    // past an end.
    velocity_ = 0;
    springing_ = false;
    samples_.clear();
    return true;
}

void ScrollView::touchMoved(Touch* touch) {
    if (!touching_) return;
    const Vec2 now = touch->getLocation();
    if (!dragging_) {
        // Only vertical distance counts, so a sideways move does not start a drag. Once started,
        // the drag continues even if the finger returns close to its start.
        if (std::fabs(now.y - touch->getStartLocation().y) < kDragThreshold) return;
        dragging_ = true;
    }
    float dy = touch->getDelta().y;
    float y = container_->getPositionY();
    if (bounceable_) {
        // At the upper limit 0, a move of 10 shifts the container by 5.
        if (y + dy < minOffsetY() || y + dy > maxOffsetY()) dy *= kStretchFactor;
        y += dy;
    } else {
        y = clampY(y + dy);
    }
    setOffsetY(y);
    // The clock advances only in update, so several moves within one frame share the same time.
    samples_.push_back({clock_, y});
}

void ScrollView::touchEnded(bool fling) {
    if (!touching_) return;
    touching_ = false;
    velocity_ = 0;
    if (dragging_ && fling) {
        // Speed over the last moments of the drag; a finger that stopped before lifting gives none.
        if (!samples_.empty() && clock_ - samples_.back().time <= kVelocityWindow) {
            const Sample& last = samples_.back();
            // Walks back to the oldest sample no more than kVelocityWindow before the last one.
            size_t base = samples_.size() - 1;
            while (base > 0 && last.time - samples_[base - 1].time <= kVelocityWindow) --base;
            if (base > 0 && base == samples_.size() - 1) --base;  // one move: measure from the one before
            const Sample& from = samples_[base];
            // Moving 40 points in 0.1 s gives 400 points per second. The floor of 1/60 s avoids
            // dividing by zero when both samples fall in the same frame.
            velocity_ = (last.y - from.y) / std::max(last.time - from.time, 1.0f / 60);
        }
        if (std::fabs(velocity_) < kStopSpeed) velocity_ = 0;
    }
    dragging_ = false;
    samples_.clear();
    // When speed remains, update glides first and calls for the spring itself once the glide has
    // died down.
    if (velocity_ == 0) startSpringBack();
}

void ScrollView::startSpringBack() {
    const float y = container_->getPositionY();
    const float target = clampY(y);
    if (target == y) return;
    if (!bounceable_) {
        setOffsetY(target);
        return;
    }
    springing_ = true;
    springFrom_ = y;
    springTo_ = target;
    springTime_ = 0;
}

void ScrollView::update(float dt) {
    // Must run before the early return: samples taken during a drag are timed by this clock.
    clock_ += dt;
    if (touching_) return;
    if (springing_) {
        springTime_ += dt;
        const float t = std::min(1.0f, springTime_ / springDuration_);
        // Cubic ease-out: halfway through the time, 0.875 of the distance is covered.
        const float eased = 1 - (1 - t) * (1 - t) * (1 - t);
        // The last step sets the target itself, so rounding cannot leave the container slightly
        // off.
        setOffsetY(t >= 1 ? springTo_ : springFrom_ + (springTo_ - springFrom_) * eased);
        if (t >= 1) springing_ = false;
        return;
    }
    if (velocity_ == 0) return;
    float y = container_->getPositionY() + velocity_ * dt;
    // Raising to the power dt makes the slowdown independent of the frame rate: 1000 points per
    // second falls to 50 after one second, in however many steps.
    velocity_ *= std::pow(kGlideDecayPerSecond, dt);
    const bool outside = y < minOffsetY() || y > maxOffsetY();
    if (outside && !bounceable_) {
        // Without bounce the glide ends at the limit; the zero speed also leads into the stop
        // below.
        y = clampY(y);
        velocity_ = 0;
    } else if (outside) {
        // Past an end the glide brakes hard, then springs back.
        velocity_ *= std::pow(0.0001f, dt);
    }
    setOffsetY(y);
    if (std::fabs(velocity_) < kStopSpeed) {
        velocity_ = 0;
        startSpringBack();
    }
}

void ScrollView::visit(Renderer& renderer, const DrawState& parentState) {
    // Returns before the clip is pushed, so pushes and pops stay paired.
    if (!isVisible()) return;
    const AffineTransform world = parentState.transform * getNodeToParentTransform();
    const Size size = getContentSize();
    renderer.pushClipRect(world.apply(Rect(0, 0, size.width, size.height)));
    // Takes the parent's state, not `world`, which is computed here only to place the clip
    // rectangle.
    Node::visit(renderer, parentState);
    renderer.popClipRect();
}

}  // namespace engine
