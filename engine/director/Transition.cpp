// Slide-in transitions. The two scenes are not children of the transition: they keep their own
// life cycle (the incoming one entered at start, the outgoing one still running until the end).
#include "engine/director/Transition.h"

#include <algorithm>

#include "engine/director/Director.h"

namespace engine {

// Holds an incoming and an outgoing scene and moves both by a progress value from 0 to 1 that a
// subclass turns into positions. The director calls start() once, advance() on each animated
// frame, then finish() to get the incoming scene back, or abandon() to drop both. Init fails
// without an incoming scene, which place() relies on; the outgoing one may be null.
bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene || !Scene::init()) return false;
    duration_ = std::max(0.0f, duration);
    in_ = scene;
    return true;
}

void TransitionScene::start(Scene* outgoing) {
    out_ = outgoing;
    elapsed_ = 0;
    // Positions are set before onEnter(), so the incoming scene is already at its starting place
    // when it enters.
    place(0);
    onEnter();
}

void TransitionScene::advance(float dt) {
    if (finished_) return;
    elapsed_ = std::min(duration_, elapsed_ + dt);
    // A zero duration jumps straight to 1 and avoids dividing by zero; 0.25 of 0.5 seconds gives
    // 0.5.
    place(duration_ > 0 ? elapsed_ / duration_ : 1.0f);
}

Scene* TransitionScene::finish() {
    finished_ = true;
    place(1);
    in_->setPosition(Vec2(0, 0));
    if (RefPtr<Scene> out = std::move(out_)) {
        if (out->isRunning()) out->onExit();
        out->cleanup();
        // Undoes the slide, so a scene that someone still holds can be shown again at the origin.
        out->setPosition(Vec2(0, 0));
    }
    // Calls the Node versions directly, because this class's overrides would also exit and clean
    // up the incoming scene, which must go on running.
    Node::onExit();
    Node::cleanup();
    return in_.get();
}

void TransitionScene::abandon() {
    finished_ = true;
    // Scene callbacks may drop other references to this transition; this one lasts until the end
    // of the method.
    RefPtr<Scene> keepThis(this);
    for (RefPtr<Scene>* scene : {&out_, &in_}) {
        RefPtr<Scene> s = std::move(*scene);
        if (!s) continue;
        if (s->isRunning()) s->onExit();
        s->cleanup();
    }
    if (isRunning()) Node::onExit();
    Node::cleanup();
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    // A scene that is already running is not entered a second time.
    if (in_ && !in_->isRunning()) in_->onEnter();
}

void TransitionScene::onExit() {
    // Reached only through the director's teardown; finish()/abandon() handle the normal cases.
    Scene::onExit();
    if (in_ && in_->isRunning()) in_->onExit();
    if (out_ && out_->isRunning()) out_->onExit();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (in_) in_->cleanup();
    if (out_) out_->cleanup();
}

void TransitionScene::visit(Renderer& renderer, const DrawState& parentState) {
    // The outgoing scene is drawn first, so the incoming one lies on top.
    if (out_) out_->visit(renderer, parentState);
    if (in_) in_->visit(renderer, parentState);
}

TransitionSlideInR* TransitionSlideInR::create(float duration, Scene* scene) {
    return makeAutoreleased(new TransitionSlideInR,
                            [&](TransitionSlideInR* t) { return t->initWithDuration(duration, scene); });
}

void TransitionSlideInR::place(float t) {
    const float w = Director::getInstance()->getVisibleSize().width;
    // With width 640 and t 0.25 the incoming scene is at 480 and the outgoing at -160, one width
    // apart throughout.
    in_->setPosition(Vec2(w * (1 - t), 0));
    if (out_) out_->setPosition(Vec2(-w * t, 0));
}

TransitionSlideInL* TransitionSlideInL::create(float duration, Scene* scene) {
    return makeAutoreleased(new TransitionSlideInL,
                            [&](TransitionSlideInL* t) { return t->initWithDuration(duration, scene); });
}

void TransitionSlideInL::place(float t) {
    const float w = Director::getInstance()->getVisibleSize().width;
    // Mirrored: width 640 and t 0.25 give -480 for the incoming scene and 160 for the outgoing.
    in_->setPosition(Vec2(-w * (1 - t), 0));
    if (out_) out_->setPosition(Vec2(w * t, 0));
}

}  // namespace engine
