// Text cut to a bounded bitmap, measured with SDL_ttf (no rendering).
#include "engine/ui/TextBounds.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "engine/ui/FontCache.h"

namespace engine {

namespace {

const char* const kEllipsis = "...";

// A byte that starts a character (anything but a continuation byte), so that a cut before it
// never splits a well-formed sequence.
bool startsCharacter(unsigned char byte) { return (byte & 0xC0) != 0x80; }

// The start of the character at or before `offset`.
size_t characterStart(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && !startsCharacter(static_cast<unsigned char>(text[offset])))
        --offset;
    return offset;
}

// Byte offset after the first `count` characters from `from` (the end when fewer).
size_t afterCharacters(const std::string& text, size_t from, int count) {
    size_t p = from;
    for (int n = 0; n < count && p < text.size(); ++n) {
        ++p;
        while (p < text.size() && !startsCharacter(static_cast<unsigned char>(text[p]))) ++p;
    }
    return p;
}

int widthOf(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    return TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 ? w : 0;
}

// The byte offset where a text stops being shown when no more than `maxLines` lines of it
// wrapped at `wrapWidth` may be; npos when all of it fits. Lines are counted as if broken at
// any character, which never gives more lines than breaking at spaces does: the rendered text
// may still be taller, and rasterising crops it.
size_t wrappedLinesEnd(TTF_Font* font, const std::string& text, int wrapWidth, int maxLines) {
    int lines = 0;
    size_t p = 0;
    while (p <= text.size()) {
        if (++lines > maxLines) return p;
        const size_t newline = text.find('\n', p);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        while (p < end) {
            // Measure a window of the line; a wrapped line never holds more than this.
            const size_t window = characterStart(text, std::min(end, p + 2 * size_t(wrapWidth) + 64));
            const std::string piece = text.substr(p, std::max(window, p + 1) - p);
            int extent = 0, count = 0;
            if (TTF_MeasureUTF8(font, piece.c_str(), wrapWidth, &extent, &count) != 0) count = 1;
            size_t next = afterCharacters(text, p, std::max(count, 1));
            next = std::min(std::max(next, p + 1), end);
            p = next;
            if (p < end && ++lines > maxLines) return p;
        }
        if (newline == std::string::npos) break;
        p = newline + 1;
    }
    return std::string::npos;
}

}  // namespace

std::string fitLineToWidth(TTF_Font* font, const std::string& line, int maxWidth) {
    if (!font || widthOf(font, line) <= maxWidth) return line;
    // The character starts, then the longest start that fits with the ellipsis (binary search:
    // a start's width never shrinks as it grows).
    std::vector<size_t> ends;
    for (size_t p = 1; p <= line.size(); ++p)
        if (p == line.size() || startsCharacter(static_cast<unsigned char>(line[p]))) ends.push_back(p);
    auto candidate = [&](size_t kept) {
        std::string text = line.substr(0, kept == 0 ? 0 : ends[kept - 1]);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + kEllipsis;
    };
    size_t lo = 0, hi = ends.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (widthOf(font, candidate(mid)) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string fitted = candidate(lo);
    return widthOf(font, fitted) <= maxWidth ? fitted : std::string();
}

std::string fitLineToWidth(const std::string& fontFile, int fontSize, const std::string& line, int maxWidth) {
    return fitLineToWidth(FontCache::font(fontFile, fontSize), line, maxWidth);
}

std::string fitTextToLines(const std::string& fontFile, int fontSize, const std::string& text, int wrapWidth,
                           int maxLines) {
    TTF_Font* font = FontCache::font(fontFile, fontSize);
    std::string out =
        text.size() > kMaxTextBytes ? text.substr(0, characterStart(text, kMaxTextBytes)) : text;
    if (!font || wrapWidth <= 0 || maxLines <= 0) return out;
    wrapWidth = std::min(wrapWidth, kMaxTextBitmapSide);
    if (out.size() == text.size() && wrappedLinesEnd(font, out, wrapWidth, maxLines) == std::string::npos)
        return out;
    size_t end = wrappedLinesEnd(font, out, wrapWidth, maxLines);
    out.resize(std::min(end, out.size()));
    // Room for the ellipsis: whole characters off the end until it fits too.
    for (;;) {
        while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
        const std::string fitted = out + kEllipsis;
        if (out.empty() || wrappedLinesEnd(font, fitted, wrapWidth, maxLines) == std::string::npos)
            return fitted;
        out.resize(characterStart(out, out.size() - 1));
    }
}

std::string boundText(TTF_Font* font, const std::string& text, int wrapWidth) {
    std::string out =
        text.size() > kMaxTextBytes ? text.substr(0, characterStart(text, kMaxTextBytes)) : text;
    if (!font) return out;
    const int maxLines = std::max(1, kMaxTextBitmapSide / std::max(1, TTF_FontLineSkip(font)));
    if (wrapWidth > 0) {
        const size_t end = wrappedLinesEnd(font, out, std::min(wrapWidth, kMaxTextBitmapSide), maxLines);
        if (end != std::string::npos) out.resize(end);
        return out;
    }
    // Unwrapped: line by line.
    std::string bounded;
    int lines = 0;
    size_t p = 0;
    while (p <= out.size() && lines < maxLines) {
        const size_t newline = out.find('\n', p);
        const size_t end = newline == std::string::npos ? out.size() : newline;
        if (lines++ > 0) bounded += '\n';
        bounded += fitLineToWidth(font, out.substr(p, end - p), kMaxTextBitmapSide);
        if (newline == std::string::npos) break;
        p = newline + 1;
    }
    return bounded;
}

}  // namespace engine
