// The engine's log: one mutex, an optional capture list and an optional sink.
#include "engine/base/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
// Formats each message before taking the lock, then under one mutex copies the line into the
// capture list, if a capture is alive, and passes it to the sink or stderr. That mutex guards the
// depth, the list and the sink alike. The sink runs with it held, so a sink must not call back
// into the log or a capture.
std::mutex g_logMutex;
int g_captureDepth = 0;
std::vector<std::string> g_captured;
std::function<void(const std::string&)> g_sink;
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up a va_list, so the first pass works on a copy and leaves args intact for
    // the second.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size includes the terminator, which lands on the string's own: "abc" measures 3 and
    // passes 4.
    if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_captureDepth > 0) g_captured.push_back(line);
    if (g_sink) {
        g_sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Nested captures share one list, so an inner one also sees lines logged before it began; only
    // the outermost clears.
    if (g_captureDepth++ == 0) g_captured.clear();
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (--g_captureDepth == 0) g_captured.clear();
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_captured;
}

bool LogCapture::contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return std::any_of(g_captured.begin(), g_captured.end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_captured.clear();
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_sink = std::move(sink);
}

}  // namespace engine
