// DesktopSettings: what the desktop stand-in's jobs are told by the shell and the tests (server
// URLs, link pages, the browser program, the pictures folder, the notification sender, the clip
// length). Set through DesktopPlatform; each job reads its own part.
#pragma once
#include <map>
#include <string>

#include "platform/DesktopPlatform.h"

struct DesktopSettings {
    std::string configUrl;
    std::string timeUrl;
    std::string boardsUrl;  // the server's boards page, next to its configuration
    std::map<std::string, std::string> links;
    std::string browser = "xdg-open";
    std::string picturesDirectory;
    DesktopPlatform::NotificationSender sender;
    float clipSeconds = 5.0f;

    // Main thread.
    static DesktopSettings& current();
};
