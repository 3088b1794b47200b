// The platform's native message box, behind a pluggable hook (the headless default logs it).
#pragma once
#include <functional>
#include <string>

namespace engine {

// Message first, title second.
void showMessageBox(const std::string& message, const std::string& title);

// The window backend installs the real box; nullptr restores the logging default.
using MessageBoxHook = std::function<void(const std::string& message, const std::string& title)>;
void setMessageBoxHook(MessageBoxHook hook);

}  // namespace engine
