// Log lines go out with one write each so lines from different threads never interleave.
#include "server/src/Log.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace lustrax::server {
namespace {
// Drops lines above a process-wide level, then builds each remaining line in memory before writing
// it. logLine() appends its fields unchanged, so a caller passes free text through logValue()
// first, or a space or line break in it would split the field or the line.
std::atomic<int> g_level{static_cast<int>(LogLevel::Info)};
const char* const NAMES[] = {"error", "warn", "info", "debug"};
}  // namespace

std::optional<LogLevel> parseLogLevel(std::string_view name) {
    for (int i = 0; i < 4; ++i) {
        if (name == NAMES[i]) return static_cast<LogLevel>(i);
    }
    return std::nullopt;
}

void setLogLevel(LogLevel level) { g_level = static_cast<int>(level); }
// A lower number is more severe: at Info (2), Warn (1) passes and Debug (3) does not.
bool logEnabled(LogLevel level) { return static_cast<int>(level) <= g_level.load(std::memory_order_relaxed); }

void logLine(LogLevel level, std::string_view fields) {
    if (!logEnabled(level)) return;
    using namespace std::chrono;
    long long ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::string line = "ts=" + std::to_string(ms) + " level=" + NAMES[static_cast<int>(level)] + " ";
    line.append(fields);
    line.push_back('\n');
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

std::string logValue(std::string_view value) {
    // An empty value is quoted too, so the field shows as "" and not as a bare key=.
    bool plain = !value.empty();
    for (unsigned char c : value) {
        if (c <= ' ' || c == '"' || c == '\\' || c == '=' || c == 0x7F) plain = false;
    }
    if (plain) return std::string(value);
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped; a
    // line feed becomes \x0a.
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < ' ' || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

}  // namespace lustrax::server
