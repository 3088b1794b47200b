// SystemNotification on the desktop: libnotify.
#include "platform/SystemNotification.h"

#include <glib.h>
#include <libnotify/notify.h>

#include "engine/base/Log.h"

// Sends one notification through libnotify, initialising the library on first use, and returns
// whether it was shown.
bool showSystemNotification(const std::string& title, const std::string& body) {
    if (!notify_is_initted() && !notify_init("Lustrax")) return false;
    NotifyNotification* note = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    bool shown = notify_notification_show(note, &error);
    // GLib fills this in only on failure, and the caller then has to free it.
    if (error) {
        engine::log("Notification not shown: %s", error->message);
        g_error_free(error);
    }
    g_object_unref(G_OBJECT(note));
    return shown;
}
