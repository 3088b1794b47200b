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
    const float need = duration_ - elapsed_;
    if (dt >= need) {
        elapsed_ = duration_;
        finished_ = true;
        update(1.0f);
        return dt - need;
    }
    elapsed_ += dt;
    update(elapsed_ / duration_);
    return 0;
}

}  // namespace engine
