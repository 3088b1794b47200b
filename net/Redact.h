// Keeps the client key out of log lines: its value in URLs, form bodies and JSON replies is
// replaced by "***" before a line is written.
#pragma once
#include <string>

// "k=<value>" query or form members (at the start, after '?' or after '&') and JSON string
// members named "k" get the value "***". Everything else is left as it is.
std::string redactSecrets(const std::string& text);
