// The desktop window backend: one SDL window with a renderer, the frame loop paced by the
// director's animation interval, mouse/touch/keys/text input, background and foreground, the
// native message box and screen capture. Drawing goes through the same engine::Renderer as the
// headless backend; each frame is drawn into an offscreen frame of the visible size and then
// scaled into the window (aspect kept), so captures are exactly the visible size.
//
// Contract: one SdlApp per process, on the main thread. open() makes the window and sets the
// director's visible size; run() or pumpFrame() drive frames until quit. The destructor resets
// the director and closes SDL video.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/backend/sdl/FrameStats.h"
#include "engine/math/Geometry.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Renderer;

struct WindowConfig {
    std::string title = "Window";
    // The visible size in points (= window pixels at start). 0x0: defaultWindowSize() of the
    // display the window opens on.
    int width = 0, height = 0;
    // GL framebuffer asked for; dropped (with one log line) when the driver refuses them.
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 24, stencilBits = 8;
    bool vsync = true;
    bool resizable = true;
    // Open SDL_mixer audio (falls back to silence with one log line when there is no device).
    bool audio = true;
    // Install SDL's message box as the engine's message box.
    bool nativeMessageBox = true;
    // Every frame gets exactly the animation interval as its time (scripted runs, tests), instead
    // of the measured time since the previous frame.
    bool fixedFrameTime = false;
};

// The default visible size: 640x1136, or the largest size of that aspect that fits a display of
// `usableHeight` pixels with room for the window's title bar.
Size defaultWindowSize(int usableHeight);

class SdlApp {
public:
    SdlApp();
    ~SdlApp();
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    // Makes the window and renderer. False with a one-line reason in `error` (no display, ...).
    bool open(const WindowConfig& config, std::string* error = nullptr);

    // Called when the window loses focus or is minimised / gets focus back or is restored. The
    // default stops and restarts the director's animation.
    void setLifecycleHandlers(std::function<void()> toBackground, std::function<void()> toForeground);
    bool isInBackground() const { return background_; }

    // Runs frames until the window is closed, the director ends or `maxFrames` frames have run
    // (< 0: no limit). Returns the number of frames run.
    long long run(long long maxFrames = -1);
    unsigned long long getDrawnFrames() const { return drawn_; }
    // One frame: events, director frame, present. Does not wait. False once the run is over.
    bool pumpFrame();
    // Handles one SDL event as the loop would (input is queued for the next director frame).
    void handleEvent(const SDL_Event& event);
    // Asks the loop to end (the director ends at the next frame).
    void requestQuit();

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdl_; }
    Renderer* renderer() const { return renderer_.get(); }
    // The window's picture area (aspect-fitted frame) in window coordinates.
    Rect viewportInWindow() const;
    // Window coordinates (pixels, y down) -> view coordinates (points of the visible size).
    Vec2 windowToView(float x, float y) const;

private:
    struct Input;
    bool makeFrameTarget();
    void present();
    void enterBackground();
    void enterForeground();
    void cancelTouch();
    void close();

    WindowConfig config_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Input> input_;
    std::function<void()> toBackground_, toForeground_;
    bool videoUp_ = false;
    bool background_ = false;
    bool quit_ = false;
    unsigned long long lastCounter_ = 0;
    bool presentNeeded_ = true;     // the window's picture is gone or stale (shown, exposed, resized)
    int frameScaleMode_ = -1;       // the frame's SDL_ScaleMode as last set
    unsigned long long drawn_ = 0;  // frames drawn (a still screen is not)
    FrameStats stats_;
};

}  // namespace engine
