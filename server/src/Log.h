// The server's log: one line per event on standard error, "key=value" fields after a time stamp
// and a level. Keys, tokens and passwords are never passed here.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lustrax::server {

enum class LogLevel { Error = 0, Warn = 1, Info = 2, Debug = 3 };

std::optional<LogLevel> parseLogLevel(std::string_view name);
void setLogLevel(LogLevel level);
bool logEnabled(LogLevel level);
void logLine(LogLevel level, std::string_view fields);

// Quotes a value for a log field when it holds spaces, quotes or control characters.
std::string logValue(std::string_view value);

}  // namespace lustrax::server
