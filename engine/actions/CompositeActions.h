// Composite actions: Sequence (one after another, leftover time carried over), Spawn (together,
// as long as the longest), Repeat and RepeatForever.
#pragma once
#include <initializer_list>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Declares the composites, which drive other actions through the same start, step and stop calls
// they receive themselves. Each holds its children by RefPtr and keeps its run state next to them,
// reset by startWithTarget(). The clone() overrides copy the children too, so a copy can run
// alongside its source.
class Sequence : public FiniteTimeAction {
public:
    // nullptr entries are skipped; an empty sequence finishes at once.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    // Lets children be listed as plain arguments; each must convert to FiniteTimeAction*.
    template <class... A>
    static Sequence* create(FiniteTimeAction* first, A*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    float step(float dt) override;

protected:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    // Index of the child in progress; equal to actions_.size() once the sequence has finished.
    size_t current_ = 0;
};

class Spawn : public FiniteTimeAction {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    template <class... A>
    static Spawn* create(FiniteTimeAction* first, A*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    float step(float dt) override;

protected:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    // One flag per child, set when that child has finished and its stop() is due or done.
    std::vector<bool> done_;
};

class Repeat : public FiniteTimeAction {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    float step(float dt) override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

protected:
    RefPtr<FiniteTimeAction> inner_;
    // count_ is the number of completed rounds; the action is done when it reaches times_.
    unsigned times_ = 1, count_ = 0;
};

// Derives from Action, not FiniteTimeAction: it has no duration, and the compiler rejects it as a
// child of the other composites. It ends only through stop().
class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    float step(float dt) override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

protected:
    RefPtr<FiniteTimeAction> inner_;
};

}  // namespace engine
