// LivesNotification: the lives-full notification of the desktop stand-in.
#include "platform/LivesNotification.h"

#include <glib.h>
#include <libnotify/notify.h>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/director/Director.h"
#include "platform/DesktopSettings.h"

namespace {

class NotificationTimer : public engine::Ref {
public:
    NotificationTimer() = default;
    long long due = 0;
};

NotificationTimer& notificationTimer() {
    static auto* t = new NotificationTimer();
    return *t;
}

const char* const kNotificationKey = "livesFullNotification";

bool sendWithLibnotify(const std::string& title, const std::string& body) {
    if (!notify_is_initted() && !notify_init("Lustrax")) return false;
    NotifyNotification* note = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    bool shown = notify_notification_show(note, &error);
    if (error) {
        engine::log("Notification not shown: %s", error->message);
        g_error_free(error);
    }
    g_object_unref(G_OBJECT(note));
    return shown;
}

void fire() {
    auto& sender = DesktopSettings::current().sender;
    bool shown = sender ? sender("Lustrax", "Your lives are full. Come and play!")
                        : sendWithLibnotify("Lustrax", "Your lives are full. Come and play!");
    engine::log("Lives notification %s", shown ? "shown" : "could not be shown");
}

}  // namespace

void LivesNotification::cancel() {
    NotificationTimer& timer = notificationTimer();
    timer.due = 0;
    engine::Director::getInstance()->getScheduler()->unschedule(&timer, kNotificationKey);
}

void LivesNotification::schedule(int seconds) {
    cancel();
    if (seconds <= 0) return;
    NotificationTimer& timer = notificationTimer();
    timer.due = static_cast<long long>(engine::WallClock::now()) + seconds;
    // The wall clock decides, so a suspended or slow frame loop does not delay it by much.
    engine::Director::getInstance()->getScheduler()->schedule(
        &timer, kNotificationKey,
        [](float) {
            NotificationTimer& t = notificationTimer();
            if (t.due == 0 || static_cast<long long>(engine::WallClock::now()) < t.due) return;
            cancel();
            fire();
        },
        1.0f);
}

long long LivesNotification::dueTime() { return notificationTimer().due; }
