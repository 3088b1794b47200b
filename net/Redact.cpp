// Client key redaction for log lines.
#include "net/Redact.h"

namespace {

const char* const kMask = "***";

std::string redactQueryKeys(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool atMemberStart = i == 0 || text[i - 1] == '?' || text[i - 1] == '&';
        if (atMemberStart && text.compare(i, 2, "k=") == 0) {
            out += "k=";
            out += kMask;
            i += 2;
            while (i < text.size() && text[i] != '&' && text[i] != '#' && text[i] != ' ' && text[i] != '"')
                ++i;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// "k" : "value" anywhere in a JSON text (escapes inside the value are skipped over).
std::string redactJsonKeys(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 3, "\"k\"") == 0) {
            size_t j = i + 3;
            while (j < text.size() &&
                   (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r'))
                ++j;
            if (j < text.size() && text[j] == ':') {
                ++j;
                while (j < text.size() &&
                       (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r'))
                    ++j;
                if (j < text.size() && text[j] == '"') {
                    size_t end = j + 1;
                    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
                    out.append(text, i, j + 1 - i);
                    out += kMask;
                    out += '"';
                    i = end < text.size() ? end + 1 : text.size();
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

std::string redactSecrets(const std::string& text) { return redactJsonKeys(redactQueryKeys(text)); }
