// Key codes delivered to keyboard listeners.
#pragma once

namespace engine {

enum class KeyCode : int {
    None = 0,
    Back = 6,  // the phone's back key; the desktop maps Escape to it
    Enter = 35,
    Backspace = 7,
    Menu = 15,
    Other = 1000,
};

}  // namespace engine
