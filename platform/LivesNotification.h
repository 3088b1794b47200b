// LivesNotification: "displayNotification(seconds)" and "cancelNotification". A desktop
// notification that the lives are full, due after the given seconds on the wall clock (0: they
// are full already, nothing to announce). Shown by showSystemNotification unless a sender is set.
#pragma once

namespace LivesNotification {
void schedule(int seconds);
void cancel();
long long dueTime();  // epoch seconds, 0 when none
}  // namespace LivesNotification
