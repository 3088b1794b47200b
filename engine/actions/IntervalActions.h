// Timed actions: move, scale, rotate, fade, tint and delay.
#pragma once
#include <cstdint>

#include "engine/actions/Action.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"

namespace engine {

// Describes timed changes to a node as objects that hold their own start and goal values. create()
// makes the action, startWithTarget() hands it the node, and update() takes the float t that moves
// it along. The To classes keep an end value, the By classes a relative amount. ScaleBy, FadeIn
// and FadeOut reuse the update() of the class they extend, and every class overrides clone() with
// its own return type.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 start_, end_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 delta_, start_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY);
    ScaleBy* clone() const override;
    // ScaleTo::update() sees only the inherited start and end fields, so the factors must become
    // an end scale here: start 2 with factor 1.5 gives end 3.
    void startWithTarget(Node* target) override;

protected:
    float factorX_ = 1, factorY_ = 1;
};

// Turns the short way round to `degrees`, and ends exactly at `degrees`.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The target needs its own field: from 350 to 10 the short way is a turn of 20, and 350 + 20
    // is 370, not 10.
    float start_ = 0, diff_ = 0, end_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaDegrees);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float start_ = 0, delta_ = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Fading from 200 to 50 is a difference of -150, which a uint8_t cannot hold.
    uint8_t start_ = 255, end_ = 255;
};

// Adds no field and no update(); create() takes no opacity, so the class itself fixes the goal.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    static TintTo* create(float duration, const Color3B& color);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Color3B start_, end_;
};

// Overrides neither startWithTarget() nor update(), so its timing comes wholly from
// ActionInterval.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
};

}  // namespace engine
