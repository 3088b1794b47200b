// The browser backend: the SDL window backend on the page's canvas, with the frame loop handed
// to the browser's frame callback (requestAnimationFrame) instead of a loop of our own. Input,
// lifecycle (tab hidden or shown), audio and drawing are SdlApp's; the HTTP client and the
// key-value store of a web build are the browser's (FetchHttpClient, LocalKeyValueStorage).
//
// Contract: one WebApp per page, made on the main thread and never destroyed (the page keeps
// running after main() returns). open(), then start(); start() returns at once.
#pragma once
#include <functional>
#include <string>

#include "engine/backend/sdl/SdlApp.h"

namespace engine {

class WebApp {
public:
    bool open(const WindowConfig& config, std::string* error = nullptr);
    SdlApp& sdl() { return sdl_; }

    // Registers the frame callback; `firstFrame` runs once, after the first frame was drawn.
    void start(std::function<void()> firstFrame = nullptr);
    // Runs after every frame (a scripted player looks at the screen there); nullptr removes it.
    void setAfterFrame(std::function<void()> afterFrame) { afterFrame_ = std::move(afterFrame); }

    // Milliseconds since the page started loading (performance.now()).
    static double pageMillis();

private:
    static void frame(void* self);
    void measure(double started, double finished);

    SdlApp sdl_;
    std::function<void()> firstFrame_;
    std::function<void()> afterFrame_;
    unsigned long long frames_ = 0;
    double busyMillis_ = 0, slowestMillis_ = 0;
};

}  // namespace engine
