// The game's application life cycle: launch once the window (or the headless backend) exists,
// background and foreground.
#pragma once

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
};
