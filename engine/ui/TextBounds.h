// How much of a text a bitmap of bounded size holds. Text that reaches a label from outside
// (a server's names and messages) can be any length; a texture as wide or as tall as such a
// text would run the process out of memory and past what a GPU takes, so every text is cut
// before it is rendered: lines to the widest bitmap with "..." after, and the lines beyond the
// tallest left out. Cuts fall between whole UTF-8 characters.
#pragma once
#include <string>

struct _TTF_Font;

namespace engine {

// The widest and the tallest text bitmap, in pixels: what every GPU the game runs on takes.
constexpr int kMaxTextBitmapSide = 4096;
// Bytes of text read at most; nothing the game shows comes near it.
constexpr size_t kMaxTextBytes = 32 * 1024;

// `line` (one line, no '\n') as it fits `maxWidth` pixels in `font`: the whole line, or its
// longest start of whole characters that fits with "..." after it ("..." alone when nothing
// does, "" when not even that fits).
std::string fitLineToWidth(_TTF_Font* font, const std::string& line, int maxWidth);

// The same for a font file and size (through the font cache); the line unchanged when the font
// cannot be opened.
std::string fitLineToWidth(const std::string& fontFile, int fontSize, const std::string& line, int maxWidth);

// `text` as it fits `maxLines` lines wrapped at `wrapWidth` pixels in a font file and size: the
// whole text, or its longest start of whole characters that fits with "..." after it. Lines are
// counted as if broken at any character; wrapping at spaces can take more, so a caller that
// must fit checks the rendered height and asks again for a line fewer.
std::string fitTextToLines(const std::string& fontFile, int fontSize, const std::string& text, int wrapWidth,
                           int maxLines);

// What of `text` is rendered: at most kMaxTextBytes, and at most as many lines as fit
// kMaxTextBitmapSide, each line (unwrapped text) cut to kMaxTextBitmapSide wide. With a wrap
// width the lines are counted as wrapped at that width.
std::string boundText(_TTF_Font* font, const std::string& text, int wrapWidth);

}  // namespace engine
