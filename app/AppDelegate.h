// The game's application life cycle: launch once the window (or the headless backend) exists,
// background and foreground.
#pragma once

// The window the backend makes before it calls applicationDidFinishLaunching.
constexpr const char* APP_NAME = "Lustrax";
struct WindowAttributes {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 24, stencilBits = 8;
};

class AppDelegate {
public:
    AppDelegate();
    ~AppDelegate();

    // Loads the switches, animations, data and player record and runs the first scene.
    bool applicationDidFinishLaunching();
    // Stops the frame loop; nothing else.
    void applicationDidEnterBackground();
    // Restarts the frame loop; nothing else.
    void applicationWillEnterForeground();

    static WindowAttributes windowAttributes() { return WindowAttributes{}; }
};
