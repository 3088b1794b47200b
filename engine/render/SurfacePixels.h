// RGBA pixels out of an SDL surface, shared by the image decoder and the text rasterizer.
#pragma once
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine {

// Converts `surface` to RGBA rows (top to bottom, no padding) and frees it. False, with width and
// height 0, when the conversion fails.
bool takeRgbaPixels(SDL_Surface* surface, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace engine
