/*
 * Moves pixels between SDL surfaces and tightly packed RGBA byte vectors. Reading converts the
 * surface to one fixed byte order, then copies it row by row; writing wraps the vector in a
 * temporary surface and hands that to SDL_image.
 */
#include "engine/render/SurfacePixels.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

bool takeRgbaPixels(SDL_Surface* surface, int& width, int& height, std::vector<uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    // The source is freed before the check, so the caller must not touch it again even when false
    // is returned.
    SDL_FreeSurface(surface);
    if (!converted) return false;
    width = converted->w;
    height = converted->h;
    rgba.resize(size_t(width) * height * 4);
    SDL_LockSurface(converted);
    // Rows are copied one at a time because a surface's pitch may exceed width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + size_t(y) * width * 4,
                    static_cast<const uint8_t*>(converted->pixels) + size_t(y) * converted->pitch,
                    size_t(width) * 4);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // The surface borrows the vector's memory, so freeing it leaves the pixels alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width,
                                                              height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace engine
