// Sequence, Spawn, Repeat, RepeatForever. A step that stops the whole action (a callback
// stopping the node's actions) leaves target_ null; the loops check it after every child step.
#include "engine/actions/CompositeActions.h"

#include <algorithm>

namespace engine {

namespace {
// Builds composite actions that forward start, step and stop to the children they retain. A parent
// starts a child, steps it until isDone(), then stops it, so its own stop() only has to reach
// children still in progress. Time a child did not need comes back from its step() and is either
// given to the next child or round, or returned to the caller. Every stop() reads target_ before
// the base class clears it, which makes a second stop() harmless to the children.
std::vector<RefPtr<FiniteTimeAction>> retainAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> out;
    for (FiniteTimeAction* a : actions)
        if (a) out.emplace_back(a);
    return out;
}
// The returned pointers carry no ownership; the create() they are passed to must retain them.
std::vector<FiniteTimeAction*> cloneAll(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    std::vector<FiniteTimeAction*> out;
    for (const auto& a : actions) out.push_back(a->clone());
    return out;
}
}  // namespace

// -- Sequence -----------------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence;
    s->actions_ = retainAll(actions);
    // Children run one after another, so the total is the sum: 0.5 s and 1 s make 1.5 s.
    for (const auto& a : s->actions_) s->duration_ += a->getDuration();
    return autoreleased(s);
}
Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}
Sequence* Sequence::clone() const { return create(cloneAll(actions_)); }

void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    current_ = 0;
    // Only the first child starts here. The others start when their turn comes, so a relative move
    // reads the position its predecessor left behind.
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

void Sequence::stop() {
    if (target_ && current_ < actions_.size()) actions_[current_]->stop();
    FiniteTimeAction::stop();
}

bool Sequence::isDone() const { return current_ >= actions_.size(); }

// Passes the frame's time down the list until a child needs all of it. With children of 0.5 s and
// 1 s, step(0.75) finishes the first, and the second starts and receives 0.25 in the same frame.
// Instant children return dt whole, so they cost no time. After the last child the rest goes to
// the caller.
float Sequence::step(float dt) {
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_].get();
        const float left = a->step(dt);
        // Checked before going on, because a finished callback child would otherwise lead to
        // starting the next child on a null target.
        if (!target_) return 0;
        if (!a->isDone()) return 0;
        // Stopped before the next child starts, so anything stop() restores is in place when that
        // child reads its start state.
        a->stop();
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
        dt = left;
    }
    return dt;
}

// -- Spawn ----------------------------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn;
    s->actions_ = retainAll(actions);
    for (const auto& a : s->actions_) s->duration_ = std::max(s->duration_, a->getDuration());
    return autoreleased(s);
}
Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}
Spawn* Spawn::clone() const { return create(cloneAll(actions_)); }

void Spawn::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Resets the flags for a fresh run and sizes them to the children, as step() and stop() index
    // both lists together.
    done_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    if (target_)
        for (size_t i = 0; i < actions_.size(); ++i)
            if (!done_[i]) actions_[i]->stop();
    FiniteTimeAction::stop();
}

// True for an empty Spawn, which therefore finishes at once.
bool Spawn::isDone() const {
    return std::all_of(done_.begin(), done_.end(), [](bool d) { return d; });
}

// Gives each unfinished child the full dt, since they run side by side. The leftover is what the
// slowest child did not need: with 1 s and 2 s children, step(1.5) returns 0 because the second is
// still running, and a following step(1) returns 0.5.
float Spawn::step(float dt) {
    float leftover = dt;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (done_[i]) continue;
        const float left = actions_[i]->step(dt);
        if (!target_) return 0;
        if (actions_[i]->isDone()) {
            // Set before stop(), so a Spawn::stop() reached from inside it does not stop this
            // child again.
            done_[i] = true;
            actions_[i]->stop();
            leftover = std::min(leftover, left);
        } else {
            leftover = 0;
        }
    }
    return isDone() ? leftover : 0;
}

// -- Repeat -----------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    auto* r = new Repeat;
    r->inner_ = action;
    r->times_ = times;
    r->duration_ = action->getDuration() * float(times);
    return autoreleased(r);
}
Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

void Repeat::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    count_ = 0;
    // With times 0 the inner action is never started and isDone() is true from the outset.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (target_ && count_ < times_) inner_->stop();
    FiniteTimeAction::stop();
}

bool Repeat::isDone() const { return count_ >= times_; }

// Carries leftover time into the next round. For a 0.25 s inner action repeated 4 times,
// step(0.625) completes two rounds and leaves the third halfway.
float Repeat::step(float dt) {
    while (count_ < times_) {
        const float left = inner_->step(dt);
        if (!target_) return 0;
        if (!inner_->isDone()) return 0;
        inner_->stop();
        // Each round is a new start, so a relative inner action continues from where the last
        // round ended.
        if (++count_ < times_) inner_->startWithTarget(target_);
        dt = left;
    }
    return dt;
}

// -- RepeatForever ------------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    if (!action) return nullptr;
    auto* r = new RepeatForever;
    r->inner_ = action;
    return autoreleased(r);
}
RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_) inner_->stop();
    Action::stop();
}

float RepeatForever::step(float dt) {
    // A zero-length inner action runs once per frame; a huge frame is not replayed without end.
    for (int rounds = 0; rounds < 1000; ++rounds) {
        const float left = inner_->step(dt);
        if (!target_) return 0;
        if (!inner_->isDone()) return 0;
        inner_->stop();
        inner_->startWithTarget(target_);
        // The inner action is already restarted here, so the next frame begins a new round. A
        // zero-length action returns dt undiminished and would otherwise use up every round of the
        // loop.
        if (left <= 0 || inner_->getDuration() <= 0) return 0;
        dt = left;
    }
    // Reached after 1000 rounds in one frame; the time still left is dropped.
    return 0;
}

}  // namespace engine
