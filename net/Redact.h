// Keeps secrets out of log lines: the client key, the sign-in proof, the password and the
// sign-in renewal token are replaced by "***" in URLs, form bodies and JSON replies before a
// line is written.
#pragma once
#include <string>

// Query or form members named k, p, proof or renew (at the start, after '?' or after '&') and
// JSON string members of those names get the value "***". Everything else is left as it is.
std::string redactSecrets(const std::string& text);
