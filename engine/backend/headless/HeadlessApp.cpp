// Headless backend: stepped frames, injected input, node lookup and software-rendered pictures.
#include "engine/backend/headless/HeadlessApp.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/render/Renderer.h"

namespace engine {

// Drives the shared director by hand. Touches and keys are queued there and wait for step(), which
// runs mainLoop() and passes a renderer only for frames that must be drawn. Pictures come from an
// Offscreen that renderer() builds when first needed and replaces when the visible size changes.
// The director and the wall clock outlive this object, so the destructor puts both back.
struct HeadlessApp::Offscreen {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;

    Offscreen(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
        if (!sdl) log("HeadlessApp: cannot create the software renderer: %s", SDL_GetError());
        // Made even when sdl is null, so renderer() can still return a reference; the picture
        // functions test sdl() and return false.
        renderer = std::make_unique<Renderer>(sdl, float(h));
    }
    ~Offscreen() {
        renderer.reset();  // its GPU copies go before the SDL renderer
        // The software renderer draws into the surface's memory, so it goes before the surface.
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
};

HeadlessApp::HeadlessApp(float width, float height) {
    Director* d = Director::getInstance();
    d->reset();
    d->setVisibleSize(Size(width, height));
}

HeadlessApp::~HeadlessApp() {
    // Scenes go first, while the renderer that drew them still exists.
    Director::getInstance()->reset();
    offscreen_.reset();
    WallClock::useSystem();
}

Size HeadlessApp::visibleSize() const { return director()->getVisibleSize(); }

void HeadlessApp::step(int frames, float dt) {
    if (dt < 0) dt = float(director()->getAnimationInterval());
    for (int i = 0; i < frames; ++i) {
        // Asked again for each frame, since a frame may itself request a capture.
        const bool draw = drawEveryFrame_ || director()->isCapturePending();
        director()->mainLoop(dt, draw ? &renderer() : nullptr);
    }
}

void HeadlessApp::advance(float seconds, float dt) {
    // Unlike in step(), a dt of 0 also means the default: with it, done would never grow and the
    // loop would not end.
    if (dt <= 0) dt = float(director()->getAnimationInterval());
    double done = 0;
    // Whole frames only, so the time can overshoot: 1 second at 0.3 takes four frames. The small
    // margin keeps a rounding shortfall from adding one more.
    while (done + 1e-9 < seconds) {
        step(1, dt);
        done += dt;
    }
}

void HeadlessApp::setWallClock(long long epochSeconds) { WallClock::setFixed(std::time_t(epochSeconds)); }

void HeadlessApp::advanceWallClock(double seconds) {
    // Fractions of a millisecond are dropped: 0.0004 seconds moves the clock by 0.
    WallClock::advanceMillis((long long)(seconds * 1000.0));
}

void HeadlessApp::touchBegan(const Vec2& p, int id) {
    director()->queueTouch(TouchPhase::Began, id, Node::convertWorldToView(p));
}
void HeadlessApp::touchMoved(const Vec2& p, int id) {
    director()->queueTouch(TouchPhase::Moved, id, Node::convertWorldToView(p));
}
void HeadlessApp::touchEnded(const Vec2& p, int id) {
    director()->queueTouch(TouchPhase::Ended, id, Node::convertWorldToView(p));
}
void HeadlessApp::touchCancelled(const Vec2& p, int id) {
    director()->queueTouch(TouchPhase::Cancelled, id, Node::convertWorldToView(p));
}

void HeadlessApp::tap(const Vec2& p, int id) {
    touchBegan(p, id);
    step();
    touchEnded(p, id);
    step();
}

void HeadlessApp::keyReleased(KeyCode key) { director()->queueKey(key, false); }
void HeadlessApp::keyPressed(KeyCode key) { director()->queueKey(key, true); }

// Both events are queued before the one step, while tap() gives each of its events a frame of its
// own.
void HeadlessApp::pressBack() {
    keyPressed(KeyCode::Back);
    keyReleased(KeyCode::Back);
    step();
}

Node* HeadlessApp::find(const std::function<bool(Node*)>& predicate) const {
    Node* found = nullptr;
    if (Scene* scene = director()->getRunningScene())
        scene->enumerate([&](Node* n) {
            if (!predicate(n)) return false;
            found = n;
            // Ends the walk at the first match; findAll() returns false to visit the whole tree.
            return true;
        });
    return found;
}

std::vector<Node*> HeadlessApp::findAll(const std::function<bool(Node*)>& predicate) const {
    std::vector<Node*> out;
    if (Scene* scene = director()->getRunningScene())
        scene->enumerate([&](Node* n) {
            if (predicate(n)) out.push_back(n);
            return false;
        });
    return out;
}

Node* HeadlessApp::findByName(const std::string& name) const {
    return find([&](Node* n) { return n->getName() == name; });
}

Node* HeadlessApp::findByTag(int tag) const {
    return find([&](Node* n) { return n->getTag() == tag; });
}

Renderer& HeadlessApp::renderer() {
    const Size size = visibleSize();
    // A missing surface also leads here, so a failed creation is tried again on the next call.
    // Replacing the Offscreen invalidates references returned earlier.
    if (!offscreen_ || !offscreen_->surface || offscreen_->surface->w != int(size.width) ||
        offscreen_->surface->h != int(size.height))
        offscreen_ = std::make_unique<Offscreen>(int(size.width), int(size.height));
    return *offscreen_->renderer;
}

bool HeadlessApp::renderToPng(const std::string& path) {
    Renderer& r = renderer();
    if (!r.sdl()) return false;
    // Draws outside mainLoop(), so queued input still waits for the next step.
    director()->drawScene(r);
    return r.savePng(path);
}

bool HeadlessApp::renderPixels(int& width, int& height, std::vector<uint8_t>& rgba) {
    Renderer& r = renderer();
    if (!r.sdl()) return false;
    director()->drawScene(r);
    return r.readPixels(width, height, rgba);
}

}  // namespace engine
