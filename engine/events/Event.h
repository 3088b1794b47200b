// Events handed to listeners: touch and keyboard, with propagation control.
#pragma once
#include "engine/events/KeyCode.h"
#include "engine/math/Geometry.h"

namespace engine {

class Node;

class Event {
public:
    enum class Type { Touch, Keyboard, Wheel };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;

    Type getType() const { return type_; }
    // No further listener receives this event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being served (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventTouch : public Event {
public:
    explicit EventTouch(TouchPhase phase) : Event(Type::Touch), phase_(phase) {}
    TouchPhase getPhase() const { return phase_; }

private:
    TouchPhase phase_;
};

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::Keyboard), key_(key), pressed_(pressed) {}
    KeyCode getKeyCode() const { return key_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode key_;
    bool pressed_;
};

// The mouse wheel over a point: steps up (positive) or down (negative), as SDL reports them.
class EventWheel : public Event {
public:
    EventWheel(const Vec2& viewPoint, float steps) : Event(Type::Wheel), view_(viewPoint), steps_(steps) {}
    const Vec2& getLocationInView() const { return view_; }
    float getSteps() const { return steps_; }

private:
    Vec2 view_;
    float steps_;
};

}  // namespace engine
