// PNG reading and a tolerant picture comparison (GL and software renderers differ slightly).
#pragma once
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace desktoptest {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool valid() const { return width > 0 && height > 0; }
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

inline Picture loadPng(const std::string& path) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return p;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return p;
    p.width = rgba->w;
    p.height = rgba->h;
    p.rgba.resize(size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.rgba[size_t(y) * p.width * 4], static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    size_t(p.width) * 4);
    SDL_FreeSurface(rgba);
    return p;
}

struct Difference {
    double meanLevel = 0;  // mean absolute difference per colour channel, 0..255
    double farPixels = 0;  // share of pixels with a channel off by more than `far` levels
};

// Colour channels only: the window's frame is opaque, a software surface may keep alpha.
inline Difference compare(const Picture& a, const Picture& b, int far = 24) {
    Difference d;
    if (a.width != b.width || a.height != b.height || !a.valid()) {
        d.meanLevel = 255;
        d.farPixels = 1;
        return d;
    }
    double sum = 0;
    size_t farCount = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(int(p[c]) - int(q[c]));
                sum += diff;
                worst = std::max(worst, diff);
            }
            if (worst > far) ++farCount;
        }
    const double pixels = double(a.width) * a.height;
    d.meanLevel = sum / (pixels * 3);
    d.farPixels = double(farCount) / pixels;
    return d;
}

}  // namespace desktoptest
