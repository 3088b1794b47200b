// Director: runs one scene at a time and drives the frame. The backend (headless harness or
// window) owns the clock, the input source and the SDL_Renderer, and calls mainLoop() once per
// frame.
//
// A frame: drain MainQueue -> dispatch queued input -> scheduler ticks, then actions ->
// transition / scene switch -> draw (only when the backend passes a renderer) -> pending screen
// captures -> drain the autorelease pool. A backend may skip drawing frames in which nothing on
// screen changed (setDrawOnlyWhenChanged). While animation is stopped (app in the background)
// ticks, actions, transitions and drawing are skipped; posted completions and input still run.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/RefPtr.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

class Renderer;

class Director {
public:
    static Director* getInstance();

    // -- Scenes ----------------------------------------------------------------------------------
    // The first scene; it enters at the next frame's switch.
    void runWithScene(Scene* scene);
    // Replaces the running scene between frames (the old one exits and is cleaned up). A
    // TransitionScene keeps the old scene until it finishes.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    // The scene waiting for the next switch, if any.
    Scene* getNextScene() const { return next_.get(); }
    bool isSendCleanupToScene() const { return true; }

    // -- View --------------------------------------------------------------------------------------
    // Points = pixels of the visible size; there is no design resolution.
    void setVisibleSize(const Size& size) { visibleSize_ = size; }
    Size getVisibleSize() const { return visibleSize_; }
    Size getWinSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return Vec2(0, 0); }
    void setClearColor(const Color4B& color) { clearColor_ = color; }

    // -- Frame loop ----------------------------------------------------------------------------------
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // Background / foreground.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Ends the run: at the end of the current frame the scenes exit and are released.
    void end() { endRequested_ = true; }
    bool isEnded() const { return ended_; }

    // One frame of dt seconds. `renderer` null: no picture this frame. Returns whether it drew.
    bool mainLoop(float dt, Renderer* renderer = nullptr);
    // Off (the default): every frame with a renderer is drawn. On: only a frame after something
    // on screen changed (markRedraw), or one a capture waits for; the window backend turns it on.
    void setDrawOnlyWhenChanged(bool on) { drawOnlyWhenChanged_ = on; }
    bool isDrawOnlyWhenChanged() const { return drawOnlyWhenChanged_; }
    // Draws the current tree (running scene, or both scenes of a transition).
    void drawScene(Renderer& renderer);
    unsigned long long getTotalFrames() const { return frames_; }
    // Seconds of frame time the scheduler has been given (excludes stopped time).
    double getRunningTime() const { return runningTime_; }

    // -- Input (queued by the backend, dispatched at the next frame) ---------------------------
    // View coordinates: origin top-left, y down, in points.
    void queueTouch(TouchPhase phase, int id, const Vec2& viewPoint);
    void queueKey(KeyCode key, bool pressed);
    // The mouse wheel over a view point: steps up (positive) or down.
    void queueWheel(const Vec2& viewPoint, float steps);

    // -- Screen capture ------------------------------------------------------------------------------
    // After the next drawn frame, writes it as PNG to `fileName` (relative names go under
    // FileUtils::writablePath()) and calls done(succeeded, fullPath) on the main loop.
    void captureScreen(std::function<void(bool, const std::string&)> done, const std::string& fileName);
    bool isCapturePending() const { return !captures_.empty(); }

    // -- Subsystems --------------------------------------------------------------------------------
    Scheduler* getScheduler() { return &scheduler_; }
    ActionManager* getActionManager() { return &actions_; }
    EventDispatcher* getEventDispatcher() { return &dispatcher_; }

    // Tears everything down (scenes exit, listeners, ticks and actions go, pool drained) and
    // makes the director fresh, as at process start. Used by tests and at exit.
    void reset();

private:
    Director() = default;
    void dispatchInput();
    void switchScene();
    void exitAndRelease(RefPtr<Scene>& scene);
    void runCaptures(Renderer& renderer);
    void shutdown();

    struct QueuedInput {
        bool isTouch;
        TouchPhase phase;
        int id;
        Vec2 point;
        KeyCode key;
        bool pressed;
        float wheelSteps = 0;  // non-zero: a wheel event at `point`
    };
    struct Capture {
        std::function<void(bool, const std::string&)> done;
        std::string fileName;
    };

    RefPtr<Scene> running_, next_;
    Size visibleSize_{640, 1136};
    Color4B clearColor_ = Color4B::BLACK;
    double interval_ = 1.0 / 60;
    bool animating_ = true;
    bool drawOnlyWhenChanged_ = false;
    bool endRequested_ = false, ended_ = false;
    unsigned long long frames_ = 0;
    double runningTime_ = 0;
    std::vector<QueuedInput> input_;
    std::vector<RefPtr<Touch>> touches_;
    std::vector<Capture> captures_;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher dispatcher_;
};

}  // namespace engine
