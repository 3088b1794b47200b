// Action: a change applied to a node over time. Base classes for instant and timed actions.
//
// Time model: step(dt) consumes at most the time the action still needs and returns the rest,
// so a Sequence hands leftover time to its next step and every action ends exactly on its target
// (the last update is update(1)).
#pragma once
#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh copy, not started (actions run on one node at a time; clone to reuse).
    virtual Action* clone() const = 0;
    virtual void startWithTarget(Node* target);
    // Ends the action where it is (no jump to the end state).
    virtual void stop();
    virtual bool isDone() const = 0;
    // Advances by dt seconds; returns the part of dt this action did not need.
    virtual float step(float dt) = 0;
    // Applies progress t (0..1) to the target.
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: the action manager keeps the node alive while stepping
    int tag_ = kInvalidTag;
};

// An action with a known duration (instant actions have 0).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0;
};

// Runs once, at its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    float step(float dt) override;
    // What the action does.
    virtual void execute() = 0;

protected:
    bool done_ = false;
};

// Runs for `duration` seconds calling update(t) with t = elapsed / duration.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    float step(float dt) override;
    float getElapsed() const { return elapsed_; }

protected:
    void initWithDuration(float duration) { duration_ = duration > 0 ? duration : 0; }
    float elapsed_ = 0;
    bool finished_ = false;
};

}  // namespace engine
