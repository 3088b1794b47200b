// Instant actions.
#include "engine/actions/InstantActions.h"

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

// Implements actions whose whole effect is one execute() call, made by the base class on the first
// step. Those that run callbacks or remove the node first take references to themselves, because
// that work can release the action being executed.
CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc;
    a->fn_ = std::move(fn);
    return autoreleased(a);
}
// Copies the function object, including whatever it captured by value.
CallFunc* CallFunc::clone() const { return create(fn_); }
void CallFunc::execute() {
    if (!fn_) return;
    RefPtr<CallFunc> keep(this);  // the callback may stop the action that runs it
    fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN;
    a->fn_ = std::move(fn);
    return autoreleased(a);
}
CallFuncN* CallFuncN::clone() const { return create(fn_); }
void CallFuncN::execute() {
    if (!fn_ || !target_) return;
    RefPtr<CallFuncN> keep(this);
    // Keeps the node valid for the whole callback, even if the callback removes it from its
    // parent.
    RefPtr<Node> node(target_);
    fn_(node.get());
}

Show* Show::create() { return autoreleased(new Show); }
Show* Show::clone() const { return create(); }
void Show::execute() {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide); }
Hide* Hide::clone() const { return create(); }
void Hide::execute() {
    if (target_) target_->setVisible(false);
}

RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf); }
RemoveSelf* RemoveSelf::clone() const { return create(); }
void RemoveSelf::execute() {
    if (!target_) return;
    // Removal with cleanup can drop the last reference to this action while execute() is still
    // running.
    RefPtr<RemoveSelf> keep(this);
    target_->removeFromParentAndCleanup(true);
}

}  // namespace engine
