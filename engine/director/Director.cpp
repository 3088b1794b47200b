// Director: the frame, scene switching between frames, screen capture, teardown.
#include "engine/director/Director.h"

#include <algorithm>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/base/Redraw.h"
#include "engine/director/Transition.h"
#include "engine/render/Renderer.h"
#include "engine/services/FileUtils.h"

namespace engine {

// Drives one frame at a time: completions and queued input first, then ticks and actions, then the
// scene switch, the picture and its captures. Requests made along the way are only stored: a new
// scene waits in next_, input and captures in their lists, and an end in a flag, each taken up at
// its own point in mainLoop. Callbacks can therefore ask for changes without pulling the running
// scene out from under the code that called them.
Director* Director::getInstance() {
    static Director* director = new Director;  // reachable until exit; nodes call it from destructors
    return director;
}

void Director::runWithScene(Scene* scene) {
    if (running_) log("Director: runWithScene with a scene already running; replacing it");
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    // Only the latest request counts: a second call before the switch drops the scene stored by
    // the first.
    next_ = scene;
}

void Director::queueTouch(TouchPhase phase, int id, const Vec2& viewPoint) {
    markRedraw();
    input_.push_back({true, phase, id, viewPoint, KeyCode::None, false});
}

void Director::queueKey(KeyCode key, bool pressed) {
    markRedraw();
    input_.push_back({false, TouchPhase::Began, 0, {}, key, pressed});
}

void Director::queueWheel(const Vec2& viewPoint, float steps) {
    // dispatchInput tells a wheel event by its non-zero steps, so a zero one would be taken for a
    // key.
    if (steps == 0) return;
    markRedraw();
    input_.push_back({false, TouchPhase::Began, 0, viewPoint, KeyCode::None, false, steps});
}

void Director::dispatchInput() {
    std::vector<QueuedInput> queued;
    // Input queued by a handler goes to the emptied list and waits for the next frame.
    queued.swap(input_);
    for (const QueuedInput& in : queued) {
        // Scene changes inside a handler wait for the switch, so the root stays valid.
        RefPtr<Scene> root = running_;
        if (in.wheelSteps != 0) {
            if (root) dispatcher_.dispatchWheel(in.point, in.wheelSteps, root.get());
            continue;
        }
        if (!in.isTouch) {
            if (root) dispatcher_.dispatchKey(in.key, in.pressed, root.get());
            continue;
        }
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const auto& t) { return t->getId() == in.id; });
        if (in.phase == TouchPhase::Began) {
            if (it != touches_.end()) touches_.erase(it);  // a lost end: start over
            touches_.emplace_back(Touch::create(in.id, in.point));
            if (root) dispatcher_.dispatchTouch(TouchPhase::Began, touches_.back().get(), root.get());
            continue;
        }
        if (it == touches_.end()) continue;  // moved/ended without a began
        // Holds the touch through its dispatch, since the erase below drops the list's reference
        // and invalidates the iterator.
        RefPtr<Touch> touch = *it;
        touch->setViewLocation(in.point);
        if (in.phase != TouchPhase::Moved) touches_.erase(it);
        if (root) dispatcher_.dispatchTouch(in.phase, touch.get(), root.get());
    }
}

void Director::exitAndRelease(RefPtr<Scene>& scene) {
    // The slot is emptied before any callback runs, while this local reference keeps the scene
    // alive until the return.
    RefPtr<Scene> old = std::move(scene);
    if (!old) return;
    if (auto* t = dynamic_cast<TransitionScene*>(old.get())) {
        // A transition exits and cleans up both of its scenes itself, so the calls below must not
        // follow.
        t->abandon();
        return;
    }
    if (old->isRunning()) old->onExit();
    old->cleanup();
}

void Director::switchScene() {
    // A finished transition hands over to its incoming scene.
    if (auto* t = dynamic_cast<TransitionScene*>(running_.get()); t && t->isFinished() && !next_) {
        // Keeps the transition alive while finish() runs scene callbacks and running_ is
        // reassigned. With another scene already waiting this block is skipped, and the code below
        // ends the transition instead.
        RefPtr<Scene> keep = running_;
        RefPtr<Scene> in = t->finish();
        running_ = in;
        dispatcher_.setEnabled(true);
        markRedraw();
        if (in && in->isRunning()) in->onEnterTransitionDidFinish();
    }
    if (!next_) return;
    markRedraw();
    RefPtr<Scene> next = std::move(next_);
    if (auto* t = dynamic_cast<TransitionScene*>(next.get())) {
        RefPtr<Scene> out = running_;
        // A transition replacing another ends the old one early; its incoming scene becomes the
        // outgoing scene of the new one.
        if (auto* old = dynamic_cast<TransitionScene*>(out.get())) out = old->finish();
        running_ = next;
        // Events stay off during the slide; the handover above or a plain switch turns them on
        // again.
        dispatcher_.setEnabled(false);
        t->start(out.get());
        return;
    }
    // The old scene exits completely before the new one enters.
    exitAndRelease(running_);
    running_ = next;
    dispatcher_.setEnabled(true);
    next->onEnter();
    // Skipped if onEnter() itself led to another running scene or left this one stopped.
    if (running_ == next && next->isRunning()) next->onEnterTransitionDidFinish();
}

bool Director::mainLoop(float dt, Renderer* renderer) {
    if (ended_) return false;
    ++frames_;
    // A completion (an HTTP reply, a platform callback) usually changes a screen.
    if (MainQueue::shared().drain() > 0) markRedraw();
    dispatchInput();
    if (animating_) {
        scheduler_.update(dt);
        actions_.update(dt);
        runningTime_ += dt;
        if (auto* t = dynamic_cast<TransitionScene*>(running_.get())) {
            t->advance(dt);
            markRedraw();
        }
    }
    // Runs even while animation is stopped, so a scene replaced in the background still enters.
    switchScene();
    bool drew = false;
    if (animating_ && renderer) {
        // The mark is taken only on a frame that can draw; one set while stopped or without a
        // renderer lasts until then.
        const bool changed = takeRedraw();
        if (changed || !drawOnlyWhenChanged_ || !captures_.empty()) {
            drawScene(*renderer);
            runCaptures(*renderer);
            drew = true;
        }
    }
    // Comes after drawing, so the last frame is still shown and its captures are saved before the
    // scenes go.
    if (endRequested_) shutdown();
    AutoreleasePool::shared().drain();
    return drew;
}

void Director::drawScene(Renderer& renderer) {
    renderer.setViewHeight(visibleSize_.height);
    renderer.setBlendMode(BlendMode::Blend);
    renderer.beginFrame();
    renderer.clear(clearColor_);
    if (running_) running_->visit(renderer, DrawState{});
    renderer.endFrame();
}

void Director::captureScreen(std::function<void(bool, const std::string&)> done,
                             const std::string& fileName) {
    captures_.push_back({std::move(done), fileName});
}

void Director::runCaptures(Renderer& renderer) {
    std::vector<Capture> captures;
    // A capture requested from a done callback goes to the emptied list and waits for the next
    // drawn frame.
    captures.swap(captures_);
    for (Capture& c : captures) {
        // "/tmp/a.png" is used as it stands, while "a.png" is appended to the writable path.
        const std::string path =
            !c.fileName.empty() && c.fileName[0] == '/' ? c.fileName : FileUtils::writablePath() + c.fileName;
        const bool ok = renderer.savePng(path);
        if (!ok) log("Director: screen capture to \"%s\" failed", path.c_str());
        if (c.done) c.done(ok, path);
    }
}

void Director::shutdown() {
    RefPtr<Scene> next = std::move(next_);
    // The waiting scene is released without exit calls, since the switch has not entered it.
    next.reset();
    exitAndRelease(running_);
    input_.clear();
    touches_.clear();
    captures_.clear();
    // The subsystems are emptied after the scenes exit, which removes whatever the scenes left
    // behind or added while leaving.
    actions_.removeAllActions();
    scheduler_.unscheduleAll();
    dispatcher_.removeAllEventListeners();
    dispatcher_.setEnabled(true);
    MainQueue::shared().clear();
    // Drained late so that objects autoreleased during the teardown go as well.
    AutoreleasePool::shared().drain();
    ended_ = true;
}

void Director::reset() {
    shutdown();
    // Must follow shutdown(), which sets ended_; mainLoop() would otherwise refuse each further
    // frame.
    ended_ = false;
    endRequested_ = false;
    animating_ = true;
    frames_ = 0;
    runningTime_ = 0;
    interval_ = 1.0 / 60;
    clearColor_ = Color4B::BLACK;
    drawOnlyWhenChanged_ = false;
    markRedraw();
}

}  // namespace engine
