// Renders UTF-8 text with a TrueType font into white RGBA pixels (the label tints them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width*height*4 bytes, rows top to bottom, straight alpha
};

struct TextStyle {
    std::string fontFile;
    int fontSize = 12;
    int wrapWidth = 0;  // 0: break only at '\n'
    TextHAlignment align = TextHAlignment::Left;
};

// The rendered text; an empty bitmap for empty text or a font that cannot be opened.
TextBitmap rasterizeText(const std::string& text, const TextStyle& style);

}  // namespace engine
