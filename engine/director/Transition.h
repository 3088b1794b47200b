// Scene transitions: the incoming scene enters when the transition starts and slides in; the
// outgoing one exits when it ends. Input is off meanwhile.
#pragma once
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return in_.get(); }
    Scene* getOutScene() const { return out_.get(); }
    float getDuration() const { return duration_; }
    bool isFinished() const { return elapsed_ >= duration_; }

    // Director side: start over `outgoing` (may be null), advance, and finish.
    void start(Scene* outgoing);
    void advance(float dt);
    // Ends the transition: the outgoing scene exits and is cleaned up; returns the incoming
    // scene (entered, at rest at (0,0)).
    Scene* finish();
    // Used when another scene replaces the transition before it finished: both scenes exit.
    void abandon();

    void visit(Renderer& renderer, const DrawState& parentState) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    bool initWithDuration(float duration, Scene* scene);
    // Progress t (0..1): place the scenes.
    virtual void place(float t) = 0;

    RefPtr<Scene> in_, out_;
    float duration_ = 0, elapsed_ = 0;
    bool finished_ = false;
};

// The new scene slides in from the right edge, pushing the old one out to the left.
class TransitionSlideInR : public TransitionScene {
public:
    static TransitionSlideInR* create(float duration, Scene* scene);

protected:
    void place(float t) override;
};

// The new scene slides in from the left edge, pushing the old one out to the right.
class TransitionSlideInL : public TransitionScene {
public:
    static TransitionSlideInL* create(float duration, Scene* scene);

protected:
    void place(float t) override;
};

}  // namespace engine
