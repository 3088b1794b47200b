// Secret redaction for log lines.
#include "net/Redact.h"

#include <string_view>

namespace {

const char* const kMask = "***";
// The members whose values never reach a log: client key, password, sign-in proof, renewal token.
const std::string_view kSecretNames[] = {"k", "p", "proof", "renew"};

// The length of "name=" when a secret query member starts at i, else 0.
size_t secretQueryMember(const std::string& text, size_t i) {
    for (std::string_view name : kSecretNames) {
        if (text.compare(i, name.size(), name) == 0 && i + name.size() < text.size() &&
            text[i + name.size()] == '=')
            return name.size() + 1;
    }
    return 0;
}

// The length of "\"name\"" when a secret JSON member name starts at i, else 0.
size_t secretJsonMember(const std::string& text, size_t i) {
    if (text[i] != '"') return 0;
    for (std::string_view name : kSecretNames) {
        if (text.compare(i + 1, name.size(), name) == 0 && i + 1 + name.size() < text.size() &&
            text[i + 1 + name.size()] == '"')
            return name.size() + 2;
    }
    return 0;
}

std::string redactQueryKeys(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool atMemberStart = i == 0 || text[i - 1] == '?' || text[i - 1] == '&';
        if (size_t head = atMemberStart ? secretQueryMember(text, i) : 0) {
            out.append(text, i, head);
            out += kMask;
            i += head;
            while (i < text.size() && text[i] != '&' && text[i] != '#' && text[i] != ' ' && text[i] != '"')
                ++i;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// "k" : "value" (and the other secret names) anywhere in a JSON text (escapes inside the value
// are skipped over).
std::string redactJsonKeys(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (size_t head = secretJsonMember(text, i)) {
            size_t j = i + head;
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
