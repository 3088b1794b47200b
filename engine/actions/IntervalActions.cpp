// Timed actions: linear interpolation from the state at start, exact end state at t = 1.
#include "engine/actions/IntervalActions.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

namespace {
// Changes node properties gradually between two values. Each action records the node's current
// state in startWithTarget(), not at creation, and update(t) computes the value from that record
// and t alone, so rounding does not build up from frame to frame. The final update sets the end
// value directly where blending could miss it by a rounding error. clone() passes on only the
// creation parameters, so a copy reads its own start state. A duration of zero or less goes
// straight to the end on the first step.
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

// -- MoveTo / MoveBy ----------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo;
    a->initWithDuration(duration);
    a->end_ = position;
    return autoreleased(a);
}
MoveTo* MoveTo::clone() const { return create(duration_, end_); }
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read on each start, so a repeated or sequenced move begins wherever the node is then.
    start_ = target->getPosition();
}
void MoveTo::update(float t) {
    // stop() clears the target, so an update arriving after it does nothing.
    if (!target_) return;
    target_->setPosition(t >= 1 ? end_ : Vec2(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t)));
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy;
    a->initWithDuration(duration);
    a->delta_ = delta;
    return autoreleased(a);
}
MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Positions are computed from this fixed point, so anything else that moves the node during
    // the action is overwritten by the next update.
    start_ = target->getPosition();
}
void MoveBy::update(float t) {
    if (!target_) return;
    target_->setPosition(t >= 1 ? start_ + delta_ : start_ + delta_ * t);
}

// -- ScaleTo / ScaleBy --------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo;
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}
// Both factors are passed on, so uneven scaling survives the copy.
ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (!target_) return;
    // Sets the exact end scale, since a + (b - a) can differ slightly from b in float arithmetic.
    if (t >= 1)
        target_->setScale(endX_, endY_);
    else
        target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

ScaleBy* ScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }
ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    auto* a = new ScaleBy;
    a->initWithDuration(duration);
    a->factorX_ = factorX;
    a->factorY_ = factorY;
    return autoreleased(a);
}
// Copies the factors, not endX_ and endY_, which belong to the node this action was last started
// on.
ScaleBy* ScaleBy::clone() const { return create(duration_, factorX_, factorY_); }
void ScaleBy::startWithTarget(Node* target) {
    // Must come first: it reads the start scale that the end values are computed from. A node at
    // scale 2 with factor 1.5 ends at 3, and a second run of the same action would then end at
    // 4.5.
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

// -- RotateTo / RotateBy --------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo;
    a->initWithDuration(duration);
    a->end_ = degrees;
    return autoreleased(a);
}
RotateTo* RotateTo::clone() const { return create(duration_, end_); }
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // Reduces the difference to less than one turn either way; the next two lines then pick the
    // shorter direction. From 350 to 10 the difference is -340, which becomes 20, so the node
    // turns forward through 360. From 10 to 350 it is 340, which becomes -20.
    diff_ = std::fmod(end_ - start_, 360.0f);
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) {
    if (!target_) return;
    // The path may end a full turn away from end_, such as at 370 instead of 10. The last update
    // stores the angle that was asked for, which looks the same.
    target_->setRotation(t >= 1 ? end_ : start_ + diff_ * t);
}

RotateBy* RotateBy::create(float duration, float deltaDegrees) {
    auto* a = new RotateBy;
    a->initWithDuration(duration);
    // Not reduced to one turn, unlike RotateTo: 720 makes two full rotations.
    a->delta_ = deltaDegrees;
    return autoreleased(a);
}
RotateBy* RotateBy::clone() const { return create(duration_, delta_); }
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
void RotateBy::update(float t) {
    if (!target_) return;
    // Clamps t at 1, so the end angle is start_ + delta_ and may lie outside 0 to 360.
    target_->setRotation(start_ + delta_ * (t >= 1 ? 1.0f : t));
}

// -- Fades ---------------------------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo;
    a->initWithDuration(duration);
    a->end_ = opacity;
    return autoreleased(a);
}
FadeTo* FadeTo::clone() const { return create(duration_, end_); }
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The fade begins at the node's present opacity, so starting one halfway through another
    // causes no jump.
    start_ = target->getOpacity();
}
void FadeTo::update(float t) {
    if (!target_) return;
    // The conversion drops the fraction: halfway from 255 to 0 is 127.5, stored as 127.
    target_->setOpacity(t >= 1 ? end_ : uint8_t(lerp(start_, end_, t)));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn;
    a->initWithDuration(duration);
    // Fixes the end value at 255, the largest a uint8_t holds, so clone() needs only the duration.
    a->end_ = 255;
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(duration_); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut;
    a->initWithDuration(duration);
    a->end_ = 0;
    return autoreleased(a);
}
FadeOut* FadeOut::clone() const { return create(duration_); }

// -- TintTo ----------------------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    // Packs the channels and forwards, so both overloads build the action in one place.
    return create(duration, Color3B(r, g, b));
}
TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* a = new TintTo;
    a->initWithDuration(duration);
    a->end_ = color;
    return autoreleased(a);
}
TintTo* TintTo::clone() const { return create(duration_, end_); }
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}
void TintTo::update(float t) {
    if (!target_) return;
    if (t >= 1) {
        target_->setColor(end_);
        return;
    }
    // Blends each channel on its own and drops fractions; the exact end color is set by the branch
    // above.
    target_->setColor(Color3B(uint8_t(lerp(start_.r, end_.r, t)), uint8_t(lerp(start_.g, end_.g, t)),
                              uint8_t(lerp(start_.b, end_.b, t))));
}

// -- DelayTime -------------------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime;
    a->initWithDuration(duration);
    return autoreleased(a);
}
DelayTime* DelayTime::clone() const { return create(duration_); }

}  // namespace engine
