// TrueType fonts opened once per (file, size) and kept until clear(); SDL_ttf stays in the .cpp.
#pragma once
#include <string>

struct _TTF_Font;

namespace engine {

class FontCache {
public:
    // The font at `size` points; the file is resolved through FileUtils. nullptr (and one log
    // line per file and size) when it cannot be opened.
    static _TTF_Font* font(const std::string& file, int size);
    // Height of one line of the font, 0 when it cannot be opened.
    static int lineHeight(const std::string& file, int size);
    // Closes every cached font (tests, and the end of the process).
    static void clear();
    static size_t size();
};

}  // namespace engine
