// SystemNotification in the browser: the Notification API, when the player has allowed it for
// this site. The game never asks for the permission by itself (browsers block a request that
// no touch started); without it the notification is simply not shown, as on a desktop without
// a notification service.
#include "platform/SystemNotification.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, lx_notify, (const char* title, const char* body), {
    try {
        if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return 0;
        new Notification(UTF8ToString(title), {body: UTF8ToString(body)});
        return 1;
    } catch (error) {
        return 0;
    }
});
// clang-format on

bool showSystemNotification(const std::string& title, const std::string& body) {
    return lx_notify(title.c_str(), body.c_str()) != 0;
}
