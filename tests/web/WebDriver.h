// Headless Chromium driven through Debian's chromedriver (the W3C WebDriver protocol over HTTP
// on 127.0.0.1): open a page, run a script in it, take a screenshot, reload. One browser profile
// per driver, kept in the folder it is given, as one player's browser.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace webtest {

class WebDriver {
public:
    // Starts chromedriver and a browser of the given window size; `folder` holds the profile and
    // chromedriver's log. ok() tells whether the browser came up (error() says why not).
    // `touchScreen`: a phone's, whose taps come as touch events.
    WebDriver(const std::string& folder, int width, int height, bool touchScreen = false);
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    bool ok() const { return !session_.empty(); }
    const std::string& error() const { return error_; }

    bool open(const std::string& url);
    bool reload();
    // The script's return value as JSON text ("" when the script failed; error() says why).
    std::string run(const std::string& script);
    // The page's visible area as PNG bytes ("" on failure).
    std::string screenshot();

    // A click of the mouse at a point of the page (CSS pixels from its top left).
    bool click(int x, int y);
    // A finger's tap there (a browser made with `touchScreen`).
    bool tap(int x, int y);
    // Keys pressed on a physical keyboard into the focused element (WebDriver's key codes:
    // "\ue007" is Enter).
    bool pressKeys(const std::string& text);

    // Runs `script` every 100 ms until it returns true or `limit` passes.
    bool waitFor(const std::string& script, std::chrono::milliseconds limit);

private:
    struct Reply {
        int status = 0;
        std::string body;
    };
    Reply call(const std::string& method, const std::string& path, const std::string& json = "");
    bool press(const char* pointerType, int x, int y);
    // The "value" member of a reply, as JSON text; records the error of a failed call.
    std::string value(const Reply& reply);

    pid_t pid_ = -1;
    int port_ = 0;
    std::string session_;
    std::string error_;
};

}  // namespace webtest
