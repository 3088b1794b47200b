// Text rasterising with SDL_ttf (Blended, Blended_Wrapped for wrapping and line breaks).
#include "engine/ui/TextRaster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/SurfacePixels.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/TextBounds.h"

namespace engine {

TextBitmap rasterizeText(const std::string& whole, const TextStyle& style) {
    TextBitmap out;
    if (whole.empty()) return out;
    TTF_Font* font = FontCache::font(style.fontFile, style.fontSize);
    if (!font) return out;
    const int wrapWidth = std::min(style.wrapWidth, kMaxTextBitmapSide);
    const std::string text = boundText(font, whole, wrapWidth);
    if (text.empty()) return out;

    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = nullptr;
    if (wrapWidth > 0 || text.find('\n') != std::string::npos) {
        int align = TTF_WRAPPED_ALIGN_LEFT;
        if (style.align == TextHAlignment::Center) align = TTF_WRAPPED_ALIGN_CENTER;
        if (style.align == TextHAlignment::Right) align = TTF_WRAPPED_ALIGN_RIGHT;
        // The font is shared through the cache; alignment is set before every wrapped render.
        TTF_SetFontWrappedAlign(font, align);
        rendered = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                  static_cast<Uint32>(std::max(wrapWidth, 0)));
    } else {
        rendered = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    }
    if (!rendered) {
        log("Label: cannot render text: %s", TTF_GetError());
        return out;
    }
    takeRgbaPixels(rendered, out.width, out.height, out.rgba);
    // Wrapping at spaces can take more lines than were counted: the rows past the tallest go.
    if (out.height > kMaxTextBitmapSide) {
        out.height = kMaxTextBitmapSide;
        out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    }
    return out;
}

}  // namespace engine
