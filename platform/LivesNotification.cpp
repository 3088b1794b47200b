// LivesNotification: the lives-full notification of the desktop stand-in.
#include "platform/LivesNotification.h"

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/director/Director.h"
#include "platform/DesktopSettings.h"
#include "platform/SystemNotification.h"

namespace {

// Holds the due time of a single pending notification and serves as the scheduler's target.
// schedule() stores now plus the delay and starts a check that runs about once a second; when the
// due time is reached, the check cancels itself and sends the message.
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

void fire() {
    auto& sender = DesktopSettings::current().sender;
    // A configured sender replaces the system notification entirely; its result only decides the
    // log text.
    bool shown = sender ? sender("Lustrax", "Your lives are full. Come and play!")
                        : showSystemNotification("Lustrax", "Your lives are full. Come and play!");
    engine::log("Lives notification %s", shown ? "shown" : "could not be shown");
}

}  // namespace

void LivesNotification::cancel() {
    NotificationTimer& timer = notificationTimer();
    timer.due = 0;
    engine::Director::getInstance()->getScheduler()->unschedule(&timer, kNotificationKey);
}

void LivesNotification::schedule(int seconds) {
    // Clears an earlier request first, so at most one is pending, and a delay of 0 or less leaves
    // none.
    cancel();
    if (seconds <= 0) return;
    NotificationTimer& timer = notificationTimer();
    timer.due = static_cast<long long>(engine::WallClock::now()) + seconds;
    // The wall clock decides, so a suspended or slow frame loop does not delay it by much.
    engine::Director::getInstance()->getScheduler()->schedule(
        &timer, kNotificationKey,
        [](float) {
            NotificationTimer& t = notificationTimer();
            // Scheduled at 1000 for 90 seconds, due is 1090: the check at 1089 returns, the one at
            // 1090 fires.
            if (t.due == 0 || static_cast<long long>(engine::WallClock::now()) < t.due) return;
            cancel();
            fire();
        },
        1.0f);
}

long long LivesNotification::dueTime() { return notificationTimer().due; }
