// SystemNotification: one notification shown by the system, outside the game's window: libnotify
// on the desktop, the browser's Notification API in a web build (web/platform).
#pragma once
#include <string>

// False when it could not be shown (no notification service, or not allowed).
bool showSystemNotification(const std::string& title, const std::string& body);
