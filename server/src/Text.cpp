// Text rules and the JSON writer.
#include "server/src/Text.h"

#include <charconv>

namespace lustrax::server {
namespace {

// Splits and decodes percent-encoded parameters, checks and tidies text, and builds JSON one
// member at a time. The UTF-8 work rests on utf8Sequence, which returns 0 for bad input;
// cleanTagline and checkName advance by its result, so they call isValidUtf8 first, or a 0 would
// keep them looping forever. The two check functions answer nullopt for a good value and a message
// for a bad one, while the parsing, cleaning and normalising functions answer nullopt for a bad
// one.
constexpr char HEX_DIGITS[] = "0123456789abcdef";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        // "%41" has 3 bytes and passes at i = 0; "%4" stops here, before a byte past the end is
        // read.
        if (i + 2 >= in.size()) return std::nullopt;
        int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

void appendHexByte(std::string& out, unsigned char c) {
    out.push_back(HEX_DIGITS[c >> 4]);
    out.push_back(HEX_DIGITS[c & 15]);
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
std::size_t utf8Sequence(std::string_view text, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = b(i);
    std::size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused; entry 1 is never read because ASCII has returned already.
    static const char32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;  // overlong, surrogate
    return n;
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

// Escapes every byte but ASCII letters and digits, so "-" becomes %2d and a two-byte letter
// becomes two escapes. percentDecode gives the original bytes back.
std::string percentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            appendHexByte(out, c);
        }
    }
    return out;
}

// Splits before it decodes, so an escaped %26 or %3D stays inside its value. "a=b=c&&d" gives a
// with "b=c" and d with an empty value; one bad escape anywhere refuses the whole text.
std::optional<Params> parseParams(std::string_view text) {
    Params params;
    while (!text.empty()) {
        std::size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        auto name = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        params.emplace(std::move(*name), std::move(*value));
    }
    return params;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = utf8Sequence(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::optional<std::string> cleanTagline(std::string_view input) {
    if (!isValidUtf8(input)) return std::nullopt;
    // text looks into normal, which therefore has to outlive it. The loop below takes valid UTF-8
    // from toNfc for granted: a length of 0 would leave i where it is.
    const std::string normal = toNfc(input);
    std::string_view text = normal;
    // Keep the code points that are not control characters.
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = utf8Sequence(text, i, cp);
        if (!isControl(cp)) kept.append(text.substr(i, n));
        i += n;
    }
    auto trim = [](std::string& s) {
        std::size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) {
            s.clear();
            return;
        }
        s = s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    trim(kept);
    // Cut after the 20th code point.
    std::size_t count = 0, i = 0;
    for (; i < kept.size(); ++i) {
        // Stops on the first byte of code point 21, so i is the byte length of the first 20 and no
        // code point is split; shorter text runs to its end and keeps its size.
        if ((static_cast<unsigned char>(kept[i]) & 0xC0) != 0x80 && ++count > TAGLINE_MAX_CHARS) break;
    }
    kept.resize(i);
    // The cut can leave a space at the end that was in the middle during the first trim. The
    // result may be empty, which is not the same as nullopt.
    trim(kept);
    return kept;
}

std::optional<std::string> checkName(std::string_view name) {
    if (name.empty()) return "Please give a name.";
    if (!isValidUtf8(name)) return "The name is not valid text.";
    // Measured in NFC, so a letter and a combining accent that compose count as one; the name
    // itself is not changed.
    std::size_t len = utf8Length(toNfc(name));
    if (len > NAME_MAX_CHARS) return "The name is too long (at most 24 characters).";
    if (name.front() == ' ' || name.back() == ' ') return "The name cannot start or end with a space.";
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp;
        std::size_t n = utf8Sequence(name, i, cp);
        if (isControl(cp)) return "The name holds characters that cannot be shown.";
        i += n;
    }
    return std::nullopt;
}

std::optional<std::string> checkEmail(std::string_view email) {
    if (email.empty() || email.size() > EMAIL_MAX_BYTES) return "Please give a valid e-mail address.";
    std::size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 >= email.size() ||
        email.find('@', at + 1) != std::string_view::npos) {
        return "Please give a valid e-mail address.";
    }
    for (char c : email) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            return "Please give a valid e-mail address.";
        }
    }
    return std::nullopt;
}

// Empty text passes. The scheme has to be lower case, and quotes, angle brackets, backslashes,
// spaces and non-ASCII bytes are refused wherever they stand.
bool isAcceptableImageUrl(std::string_view url) {
    if (url.empty()) return true;
    if (url.size() > URL_MAX_BYTES) return false;
    std::size_t hostStart;
    if (url.rfind("https://", 0) == 0) {
        hostStart = 8;
    } else if (url.rfind("http://", 0) == 0) {
        hostStart = 7;
    } else {
        return false;
    }
    if (url.size() == hostStart || url[hostStart] == '/') return false;  // no host
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '"' ||
            c == '<' || c == '>' || c == '\\') {
            return false;
        }
    }
    return true;
}

// Checks the shape, not a list of countries: "de" gives "DE" and "zz" gives "ZZ", while "d1" gives
// nullopt.
std::optional<std::string> normaliseCountry(std::string_view code) {
    if (code.size() != 2) return std::nullopt;
    std::string out;
    for (char c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return std::nullopt;
        out.push_back(c);
    }
    return out;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
    // 19 characters fit the largest int64, 9223372036854775807; a minus sign uses up one of them.
    // Larger 19-digit numbers are caught by from_chars as out of range.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

void appendJsonString(std::string& out, std::string_view value) {
    out.push_back('"');
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // c is unsigned, so bytes from 0x80 up are not taken for control codes; they are
                // copied as they are, and the output is valid UTF-8 only if value was.
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    appendHexByte(out, c);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

void JsonObject::key(std::string_view name) {
    // A text_ of at most one character is taken to hold no member yet, so the first one gets no
    // comma. The caller has to append one value after this.
    if (text_.size() > 1) text_.push_back(',');
    appendJsonString(text_, name);
    text_.push_back(':');
}

JsonObject& JsonObject::str(std::string_view name, std::string_view value) {
    key(name);
    appendJsonString(text_, value);
    return *this;
}

JsonObject& JsonObject::num(std::string_view name, std::int64_t value) {
    key(name);
    text_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::strings(std::string_view name, const std::vector<std::string>& values) {
    key(name);
    text_.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text_.push_back(',');
        appendJsonString(text_, values[i]);
    }
    text_.push_back(']');
    return *this;
}

JsonObject& JsonObject::nums(std::string_view name, const std::vector<std::int64_t>& values) {
    key(name);
    text_.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text_.push_back(',');
        text_ += std::to_string(values[i]);
    }
    text_.push_back(']');
    return *this;
}

// json goes in as it stands, so it has to be one complete JSON value; an empty string would leave
// the name without a value.
JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
    key(name);
    text_ += json;
    return *this;
}

}  // namespace lustrax::server
