// RGBA pixels to and from SDL surfaces, shared by textures, the text rasterizer and the renderer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine {

// Converts `surface` to RGBA rows (top to bottom, no padding) and frees it. False, with width and
// height 0, when the conversion fails.
bool takeRgbaPixels(SDL_Surface* surface, int& width, int& height, std::vector<uint8_t>& rgba);

// Writes width*height RGBA pixels (rows top to bottom) as a PNG file. False on failure; the
// reason is in IMG_GetError().
bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
