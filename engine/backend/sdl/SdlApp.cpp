// The desktop window backend: window, renderer, frame loop, input, lifecycle, message box.
//
// Sections: window size | open/close | frame loop | input | lifecycle
#include "engine/backend/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/backend/sdl/SdlAudio.h"
#include "engine/base/Log.h"
#include "engine/base/Redraw.h"
#include "engine/director/Director.h"
#include "engine/director/MessageBox.h"
#include "engine/render/Renderer.h"
#include "engine/ui/TextField.h"

namespace engine {

// -- Window size ------------------------------------------------------------------------------------

Size defaultWindowSize(int usableHeight) {
    constexpr int kWidth = 640, kHeight = 1136;
    constexpr int kDecorations = 48;  // title bar and frame the window manager adds
    constexpr int kMinHeight = 240;
    const int room = usableHeight - kDecorations;
    if (usableHeight <= 0 || room >= kHeight) return Size(kWidth, kHeight);
    const int h = std::max(room, kMinHeight);
    return Size(float(std::lround(double(h) * kWidth / kHeight)), float(h));
}

// -- Input state --------------------------------------------------------------------------------------

// One touch at a time: the left mouse button or the first finger, whichever began it.
struct SdlApp::Input {
    enum class Source { None, Mouse, Finger };
    Source source = Source::None;
    SDL_FingerID finger = 0;
    Vec2 last;  // view coordinates of the last position sent
};

// -- Open / close -------------------------------------------------------------------------------------

SdlApp::SdlApp() : input_(std::make_unique<Input>()) {}

SdlApp::~SdlApp() { close(); }

void SdlApp::close() {
    if (!videoUp_) return;
    Director::getInstance()->reset();  // scenes and their textures go while the renderer lives
    TextField::setTextInputHook(nullptr);
    if (config_.nativeMessageBox) setMessageBoxHook(nullptr);
    renderer_.reset();
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = nullptr;
    if (sdl_) SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // SDL video stays initialised until the process ends: quitting it unloads the GL driver, and
    // what the driver keeps for itself can then no longer be told apart from a leak of ours.
    videoUp_ = false;
}

namespace {

void setGlAttributes(const WindowConfig& c) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, c.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, c.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, c.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, c.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, c.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, c.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace

bool SdlApp::open(const WindowConfig& config, std::string* error) {
    auto fail = [&](const std::string& what) {
        const std::string reason = what + ": " + SDL_GetError();
        if (error) *error = reason;
        log("SdlApp: %s", reason.c_str());
        close();
        return false;
    };
    if (videoUp_) close();
    config_ = config;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("no display");
    videoUp_ = true;

    Size size(float(config.width), float(config.height));
    if (config.width <= 0 || config.height <= 0) {
        SDL_Rect usable{};
        size = defaultWindowSize(SDL_GetDisplayUsableBounds(0, &usable) == 0 ? usable.h : 0);
    }
    const int w = int(size.width), h = int(size.height);

    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    setGlAttributes(config);
    window_ =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        // A driver without that framebuffer (or without GL at all): take what it has.
        log("SdlApp: window with 8/8/8/8, depth 24, stencil 8 refused (%s); using the defaults",
            SDL_GetError());
        SDL_GL_ResetAttributes();
        window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   flags & ~Uint32(SDL_WINDOW_OPENGL));
    }
    if (!window_) return fail("cannot create the window");

    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (config.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    sdl_ = SDL_CreateRenderer(window_, -1, rflags);
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_) return fail("cannot create a renderer");
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl_, &info);
    log("SdlApp: %dx%d window, renderer %s%s", w, h, info.name,
        (info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : "");

    Director::getInstance()->setVisibleSize(size);
    renderer_ = std::make_unique<Renderer>(sdl_, size.height);
    // A still screen is not drawn again: the window keeps showing the last frame.
    // LUSTRAX_DRAW_EVERY_FRAME=1 draws every frame instead (to compare, or to rule this out).
    const char* every = std::getenv("LUSTRAX_DRAW_EVERY_FRAME");
    const bool onlyChanges = !(every && std::string(every) == "1");
    Director::getInstance()->setDrawOnlyWhenChanged(onlyChanges);
    if (!makeFrameTarget())
        log("SdlApp: no offscreen frame (%s); drawing straight into the window", SDL_GetError());
    // The offscreen frame keeps its pixels, so a frame draws again only where it differs from the
    // one before (a window's back buffer holds no such promise after a swap).
    renderer_->setRetained(frame_ && onlyChanges);
    presentNeeded_ = true;

    // Text input is on right after SDL_Init; only an open text field wants it.
    SDL_StopTextInput();
    TextField::setTextInputHook([](bool on) {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
    if (config.nativeMessageBox) {
        SDL_Window* owner = window_;
        setMessageBoxHook([owner](const std::string& message, const std::string& title) {
            log("MessageBox: %s: %s", title.c_str(), message.c_str());
            if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), owner) !=
                0)
                log("SdlApp: message box not shown: %s", SDL_GetError());
        });
    }
    if (config.audio) installSdlAudio();

    // Windows start with a few queued events (shown, exposed, focus); let them settle first.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    lastCounter_ = SDL_GetPerformanceCounter();
    quit_ = false;
    return true;
}

bool SdlApp::makeFrameTarget() {
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = nullptr;
    const Size size = Director::getInstance()->getVisibleSize();
    frame_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, int(size.width),
                               int(size.height));
    frameScaleMode_ = -1;
    if (renderer_) renderer_->invalidate();  // a new frame starts with no picture of its own
    if (!frame_) return false;
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);  // opaque: no stray alpha from blending
    return true;
}

void SdlApp::setLifecycleHandlers(std::function<void()> toBackground, std::function<void()> toForeground) {
    toBackground_ = std::move(toBackground);
    toForeground_ = std::move(toForeground);
}

void SdlApp::requestQuit() { quit_ = true; }

// -- Frame loop ---------------------------------------------------------------------------------------

Rect SdlApp::viewportInWindow() const {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    const Size view = Director::getInstance()->getVisibleSize();
    if (ww <= 0 || wh <= 0 || view.width <= 0 || view.height <= 0) return Rect(0, 0, view.width, view.height);
    const float scale = std::min(ww / view.width, wh / view.height);
    const float w = view.width * scale, h = view.height * scale;
    return Rect((ww - w) / 2, (wh - h) / 2, w, h);
}

Vec2 SdlApp::windowToView(float x, float y) const {
    const Rect area = viewportInWindow();
    const Size view = Director::getInstance()->getVisibleSize();
    if (area.size.width <= 0 || area.size.height <= 0) return Vec2(x, y);
    return Vec2((x - area.origin.x) * view.width / area.size.width,
                (y - area.origin.y) * view.height / area.size.height);
}

void SdlApp::present() {
    if (!frame_) {
        SDL_RenderPresent(sdl_);
        return;
    }
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_RenderSetClipRect(sdl_, nullptr);
    // The window's output may be larger than its size in points (high-density screens).
    int ow = 0, oh = 0, ww = 1, wh = 1;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    SDL_GetWindowSize(window_, &ww, &wh);
    const Rect area = viewportInWindow();
    const float sx = float(ow) / float(std::max(ww, 1)), sy = float(oh) / float(std::max(wh, 1));
    const SDL_Rect dst{int(std::lround(area.origin.x * sx)), int(std::lround(area.origin.y * sy)),
                       int(std::lround(area.size.width * sx)), int(std::lround(area.size.height * sy))};
    // A frame shown at its own size covers the window texel for texel: a plain copy (linear
    // filtering there only costs a software rasteriser time, for the same pixels), no clearing.
    int fw = 0, fh = 0;
    SDL_QueryTexture(frame_, nullptr, nullptr, &fw, &fh);
    const bool oneToOne =
        dst.x == 0 && dst.y == 0 && dst.w == ow && dst.h == oh && dst.w == fw && dst.h == fh;
    const int mode = oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    if (mode != frameScaleMode_) {
        SDL_SetTextureScaleMode(frame_, SDL_ScaleMode(mode));
        frameScaleMode_ = mode;
    }
    if (!oneToOne) {
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderClear(sdl_);
    }
    SDL_RenderCopy(sdl_, frame_, nullptr, &dst);
    SDL_RenderPresent(sdl_);
    presentNeeded_ = false;
}

bool SdlApp::pumpFrame() {
    Director* director = Director::getInstance();
    if (!videoUp_ || director->isEnded()) return false;
    const unsigned long long now = SDL_GetPerformanceCounter();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    if (quit_) director->end();

    float dt = float(director->getAnimationInterval());
    if (!config_.fixedFrameTime) {
        dt = float(double(now - lastCounter_) / double(SDL_GetPerformanceFrequency()));
        dt = std::clamp(dt, 0.0f, 0.25f);  // a stall (dragged window, debugger) is not game time
    }
    lastCounter_ = now;

    const bool draw = director->isAnimating() && renderer_;
    if (draw && frame_) SDL_SetRenderTarget(sdl_, frame_);
    const bool drew = director->mainLoop(dt, draw ? renderer_.get() : nullptr);
    if (drew) ++drawn_;
    // A retained frame in which no pixel changed leaves the window's picture as it is.
    const bool changed = !renderer_ || !renderer_->isRetained() || !renderer_->lastDamage().empty();
    if (drew && !director->isEnded() && (changed || presentNeeded_)) present();
    if (stats_.isEnabled() && renderer_) {
        const double freq = double(SDL_GetPerformanceFrequency());
        stats_.record(double(now) / freq, double(SDL_GetPerformanceCounter()) / freq, drew,
                      renderer_->counters());
    }
    return !director->isEnded();
}

long long SdlApp::run(long long maxFrames) {
    Director* director = Director::getInstance();
    long long frames = 0;
    const double freq = double(SDL_GetPerformanceFrequency());
    double due = double(SDL_GetPerformanceCounter()) / freq;
    while (maxFrames < 0 || frames < maxFrames) {
        if (!videoUp_ || director->isEnded()) break;
        const bool goOn = pumpFrame();
        ++frames;
        if (!goOn) break;
        // Frames are due on a fixed beat, so a wake-up that comes late is made up by the next
        // wait instead of slowing every frame after it; a frame later than a whole interval
        // starts the beat again from now (no burst of catch-up frames).
        // Sleep in the event wait until the next frame is due: input wakes it, idle costs nothing.
        // In the background the loop only serves posted completions and the restore event.
        const double interval = director->isAnimating() ? director->getAnimationInterval() : 0.1;
        due += interval;
        const double now = double(SDL_GetPerformanceCounter()) / freq;
        if (now - due > interval) due = now;
        for (;;) {
            const double left = due - double(SDL_GetPerformanceCounter()) / freq;
            if (left <= 0.0005) break;
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, std::max(1, int(left * 1000)))) handleEvent(e);
            if (quit_) break;
        }
    }
    log("SdlApp: %lld frames, %llu drawn", frames, drawn_);
    return frames;
}

// -- Input -----------------------------------------------------------------------------------------------

void SdlApp::cancelTouch() {
    if (input_->source == Input::Source::None) return;
    Director::getInstance()->queueTouch(TouchPhase::Cancelled, 0, input_->last);
    input_->source = Input::Source::None;
}

void SdlApp::handleEvent(const SDL_Event& e) {
    Director* director = Director::getInstance();
    Input& in = *input_;
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;

        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
            if (in.source != Input::Source::None) break;
            in.source = Input::Source::Mouse;
            in.last = windowToView(float(e.button.x), float(e.button.y));
            director->queueTouch(TouchPhase::Began, 0, in.last);
            break;
        case SDL_MOUSEMOTION:
            if (in.source != Input::Source::Mouse || e.motion.which == SDL_TOUCH_MOUSEID) break;
            in.last = windowToView(float(e.motion.x), float(e.motion.y));
            director->queueTouch(TouchPhase::Moved, 0, in.last);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || in.source != Input::Source::Mouse) break;
            in.last = windowToView(float(e.button.x), float(e.button.y));
            director->queueTouch(TouchPhase::Ended, 0, in.last);
            in.source = Input::Source::None;
            break;

        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            const float steps =
                e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -float(e.wheel.y) : float(e.wheel.y);
            director->queueWheel(windowToView(float(mx), float(my)), steps);
            break;
        }

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            const Vec2 p = windowToView(e.tfinger.x * float(ww), e.tfinger.y * float(wh));
            if (e.type == SDL_FINGERDOWN) {
                if (in.source != Input::Source::None) break;  // one touch at a time
                in.source = Input::Source::Finger;
                in.finger = e.tfinger.fingerId;
                in.last = p;
                director->queueTouch(TouchPhase::Began, 0, p);
                break;
            }
            if (in.source != Input::Source::Finger || in.finger != e.tfinger.fingerId) break;
            in.last = p;
            director->queueTouch(e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, 0, p);
            if (e.type == SDL_FINGERUP) in.source = Input::Source::None;
            break;
        }

        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool pressed = e.type == SDL_KEYDOWN;
            const SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
                if (!e.key.repeat) director->queueKey(KeyCode::Back, pressed);
                break;
            }
            if (TextField* field = TextField::getActive()) {
                if (!pressed) break;
                if (key == SDLK_BACKSPACE)
                    field->deleteBackward();
                else if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                    field->insertText("\n");  // a line break closes the keyboard
                break;
            }
            if (e.key.repeat) break;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                director->queueKey(KeyCode::Enter, pressed);
            else if (key == SDLK_BACKSPACE)
                director->queueKey(KeyCode::Backspace, pressed);
            else if (key == SDLK_MENU || key == SDLK_APPLICATION)
                director->queueKey(KeyCode::Menu, pressed);
            break;
        }
        case SDL_TEXTINPUT:
            if (TextField* field = TextField::getActive()) field->insertText(e.text.text);
            break;

        case SDL_WINDOWEVENT:
            // Exposed, resized, shown: the window's picture needs drawing again.
            markRedraw();
            presentNeeded_ = true;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    cancelTouch();
                    enterBackground();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    enterForeground();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            cancelTouch();
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;

        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The offscreen frame's contents are gone: the next frame draws it again.
            if (sdl_ && !makeFrameTarget()) log("SdlApp: offscreen frame lost: %s", SDL_GetError());
            if (renderer_) renderer_->setRetained(frame_ && renderer_->isRetained());
            markRedraw();
            presentNeeded_ = true;
            break;
        default:
            break;
    }
}

// -- Lifecycle -------------------------------------------------------------------------------------------

void SdlApp::enterBackground() {
    if (background_) return;
    background_ = true;
    if (toBackground_)
        toBackground_();
    else
        Director::getInstance()->stopAnimation();
}

void SdlApp::enterForeground() {
    if (!background_) return;
    background_ = false;
    lastCounter_ = SDL_GetPerformanceCounter();  // the time away is not a frame
    if (toForeground_)
        toForeground_();
    else
        Director::getInstance()->startAnimation();
}

}  // namespace engine
