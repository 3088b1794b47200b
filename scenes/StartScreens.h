// StartScreens: the screens `lustrax --start NAME` opens by name, for screenshots and scripted
// runs (`--start list` lists them). Each row names a screen and says how to open it; rows that
// need the server's data are opened after the clock correction and the configuration have been
// asked for, with whatever the server answered (nothing when no server answers).
//
// Adding a screen: one row in StartScreens.cpp.
#pragma once
#include <string>
#include <vector>

struct StartScreen {
    const char* name;
    const char* about;  // one line for --start list
    // Asks the clock correction and the configuration first.
    bool needsServer;
    // Replaces the running scene with the screen.
    void (*open)(const std::string& configUrl);
};

const std::vector<StartScreen>& startScreens();
// The row of that name, or null.
const StartScreen* findStartScreen(const std::string& name);
// "NAME  about" lines, one per screen.
std::string startScreenList();
// Opens the screen over whatever runs now (the loading scene after start-up); a screen that
// needs the server first shows a waiting layer while the clock and the configuration are asked.
void openStartScreen(const StartScreen& screen, const std::string& configUrl);
