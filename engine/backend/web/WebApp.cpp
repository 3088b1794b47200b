// The browser backend: SdlApp's frames driven by requestAnimationFrame, with frame figures in
// the log (the first frame's time since the page began loading, then the work per frame).
#include "engine/backend/web/WebApp.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/backend/web/WebKeyboard.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr unsigned long long kFramesPerReport = 600;  // about ten seconds at 60 frames a second

}  // namespace

double WebApp::pageMillis() { return emscripten_get_now(); }

bool WebApp::open(const WindowConfig& config, std::string* error) {
    if (!sdl_.open(config, error)) return false;
    installWebKeyboard();
    return true;
}

void WebApp::start(std::function<void()> firstFrame) {
    firstFrame_ = std::move(firstFrame);
    // 0 frames per second: the browser's own frame callback paces the loop; false: main() returns
    // and the page keeps running.
    emscripten_set_main_loop_arg(&WebApp::frame, this, 0, false);
}

void WebApp::frame(void* self) {
    auto* app = static_cast<WebApp*>(self);
    const double started = emscripten_get_now();
    if (!app->sdl_.pumpFrame()) {
        emscripten_cancel_main_loop();
        log("WebApp: the game ended");
        return;
    }
    app->measure(started, emscripten_get_now());
    if (app->afterFrame_) app->afterFrame_();
}

void WebApp::measure(double started, double finished) {
    ++frames_;
    if (frames_ == 1) {
        log("WebApp: first frame %.0f ms after the page began loading", finished);
        if (firstFrame_) firstFrame_();
        return;  // the first frame loads textures and fonts: not a typical one
    }
    const double work = finished - started;
    busyMillis_ += work;
    slowestMillis_ = std::max(slowestMillis_, work);
    if ((frames_ - 1) % kFramesPerReport == 0) {
        log("WebApp: %llu frames, %.2f ms of work per frame on average, %.2f ms the slowest",
            kFramesPerReport, busyMillis_ / kFramesPerReport, slowestMillis_);
        busyMillis_ = slowestMillis_ = 0;
    }
}

}  // namespace engine
