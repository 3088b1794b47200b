// Headless backend and test harness: a director with a chosen visible size and no window,
// stepped with fixed frame times; injected touches and keys; node lookup; PNG pictures of the
// current frame through the same drawing code (SDL software renderer on a surface).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scene/Node.h"

namespace engine {

class Renderer;

class HeadlessApp {
public:
    // Resets the director and gives it this visible size. One HeadlessApp at a time.
    explicit HeadlessApp(float width = 640, float height = 1136);
    // Ends the run: scenes exit, everything is released, the wall clock goes back to the system.
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    Director* director() const { return Director::getInstance(); }
    Size visibleSize() const;

    // Steps `frames` frames of `dt` seconds each (default: the animation interval). A frame is
    // drawn only when a capture is pending or drawEveryFrame is on.
    void step(int frames = 1, float dt = -1);
    // Steps frames until `seconds` of frame time have passed.
    void advance(float seconds, float dt = -1);
    void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }

    // Wall clock (engine::WallClock): fixed at an epoch time, moved forward.
    void setWallClock(long long epochSeconds);
    void advanceWallClock(double seconds);

    // Input, dispatched at the next step. Points are in world coordinates (y up) unless the
    // name says view; each call queues one event.
    void touchBegan(const Vec2& worldPoint, int id = 0);
    void touchMoved(const Vec2& worldPoint, int id = 0);
    void touchEnded(const Vec2& worldPoint, int id = 0);
    void touchCancelled(const Vec2& worldPoint, int id = 0);
    // Began and ended at one point, one frame apart (steps two frames).
    void tap(const Vec2& worldPoint, int id = 0);
    void keyReleased(KeyCode key);
    void keyPressed(KeyCode key);
    // Pressed and released, then one step.
    void pressBack();

    // Lookup in the running scene (depth-first, draw order).
    Node* findByName(const std::string& name) const;
    Node* findByTag(int tag) const;
    Node* find(const std::function<bool(Node*)>& predicate) const;
    std::vector<Node*> findAll(const std::function<bool(Node*)>& predicate) const;
    template <class T>
    T* findByType() const {
        return static_cast<T*>(find([](Node* n) { return dynamic_cast<T*>(n) != nullptr; }));
    }
    template <class T>
    std::vector<T*> findAllByType() const {
        std::vector<T*> out;
        for (Node* n : findAll([](Node* n) { return dynamic_cast<T*>(n) != nullptr; }))
            out.push_back(static_cast<T*>(n));
        return out;
    }

    // Draws the current tree into the offscreen surface and writes it as PNG.
    bool renderToPng(const std::string& path);
    // Draws the current tree and returns the pixels (RGBA, rows top to bottom).
    bool renderPixels(int& width, int& height, std::vector<uint8_t>& rgba);
    // The offscreen renderer (made on first use).
    Renderer& renderer();

private:
    struct Offscreen;
    std::unique_ptr<Offscreen> offscreen_;
    bool drawEveryFrame_ = false;
};

}  // namespace engine
