// Launch settings the desktop executable passes to the game: the server's configuration URL.
// Header-only so that the game library and the executable share one value without a link-time
// dependency on the desktop folder.
#pragma once
#include <string>

namespace desktop {

// The configuration address used when none is given on the command line (the local server).
inline constexpr const char* kDefaultConfigUrl = "http://127.0.0.1:8080/client/ggs";

inline std::string& configUrlStorage() {
    static std::string url = kDefaultConfigUrl;
    return url;
}

// The server's configuration URL (".../client/ggs") the loading sequence fetches. Set once by
// main() before the game launches; read on the main thread.
inline const std::string& getConfigUrl() { return configUrlStorage(); }
inline void setConfigUrl(const std::string& url) { configUrlStorage() = url; }

}  // namespace desktop
