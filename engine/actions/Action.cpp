// Action base classes: the step/leftover time model.
#include "engine/actions/Action.h"

namespace engine {

void Action::startWithTarget(Node* target) { target_ = target; }
void Action::stop() { target_ = nullptr; }
void Action::update(float) {}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

float ActionInstant::step(float dt) {
    if (!done_) {
        done_ = true;
        execute();
    }
    return dt;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    finished_ = false;
}

bool ActionInterval::isDone() const { return finished_; }

float ActionInterval::step(float dt) {
    if (finished_) return dt;
    // Compared as a sum, with a microsecond of slack, so that frame times that add up to the
    // duration in float arithmetic finish the action in that frame.
    const float reached = elapsed_ + dt;
    if (reached >= duration_ - 1e-6f) {
        elapsed_ = duration_;
        finished_ = true;
        update(1.0f);
        return reached > duration_ ? reached - duration_ : 0.0f;
    }
    elapsed_ = reached;
    update(elapsed_ / duration_);
    return 0;
}

}  // namespace engine
