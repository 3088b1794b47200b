// BrowserLauncher: hands a checked http(s) URL or a help page to the machine's browser. On the desktop the
// browser program is started directly, never through a shell; in a web build the page opens
// the link in a new tab (web/platform).
#pragma once
#include <string>

// False (and one log line) when the browser could not be reached. `program` is the desktop's
// browser command; a web build ignores it.
bool launchBrowser(const std::string& program, const std::string& url);

// A page of the asset folder (an absolute path, so never taken for an option); a web build
// shows the packed file in a new tab.
bool launchHelpPage(const std::string& program, const std::string& path);
