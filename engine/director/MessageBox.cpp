// Native message box hook; without a window it is one log line.
#include "engine/director/MessageBox.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}
}  // namespace

void showMessageBox(const std::string& message, const std::string& title) {
    if (hook()) {
        hook()(message, title);
        return;
    }
    log("MessageBox: %s: %s", title.c_str(), message.c_str());
}

void setMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }

}  // namespace engine
