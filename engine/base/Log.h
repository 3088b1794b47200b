// The engine's log: printf-style lines to stderr, which tests can capture.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Writes one formatted line (a newline is added). Thread-safe.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While alive, every logged line is also appended to lines() (for tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    void clear();
};

// Routes lines somewhere other than stderr (nullptr restores stderr). Used by the desktop app.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace engine
