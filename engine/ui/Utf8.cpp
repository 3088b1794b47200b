// UTF-8 helpers for text editing.
#include "engine/ui/Utf8.h"

namespace engine::utf8 {

namespace {

// Length of the well-formed sequence starting at text[i], or 0 when it is malformed.
size_t sequenceAt(std::string_view text, size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    // Smallest code point that needs this many bytes; a lower result means an overlong form.
    unsigned min;
    unsigned cp;
    if (b0 < 0x80) return 1;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        min = 0x80;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        min = 0x800;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        min = 0x10000;
        cp = b0 & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the text is malformed, and the loop below can't read past
    // it.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 80 A2 goes from 0x2 to 0x80 to 0x2022.
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below 0x80, and is refused, as are surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

size_t length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        // Continuation bytes (10xxxxxx) are skipped, so each character counts once, at its first
        // byte.
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t len = sequenceAt(text, i);
        if (len == 0) {
            // Drops one byte, not a whole sequence, so a good character after a broken start
            // survives: E2 41 leaves "A".
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string_view prefix(std::string_view text, size_t count) {
    size_t i = 0;
    size_t n = 0;
    while (i < text.size()) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Stops at the first byte of the next character, so the last one kept is whole: one
            // character of "aé" ends at byte 1.
            if (n == count) return text.substr(0, i);
            ++n;
        }
        ++i;
    }
    return text;
}

size_t lastCharBytes(std::string_view text) {
    if (text.empty()) return 0;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return text.size() - i;
}

}  // namespace engine::utf8
