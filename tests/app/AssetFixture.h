// Small pictures made by the tests for the files the gem and the widget factory read, so the
// tests run before (or without) the generated asset folder. Every picture is a shape in a colour
// of its own, so that a rendered frame shows which file was drawn.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "engine/render/Texture.h"

namespace apptest {

struct Rgb {
    uint8_t r, g, b;
};

// A disc of `color` on a transparent square; with ring, the middle is white.
inline bool writeDisc(const std::string& path, int size, Rgb color, bool ring = false) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0);
    float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x - c, y - c);
            if (d > c) continue;
            bool middle = ring && d < c * 0.5f;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = middle ? 255 : color.r;
            p[1] = middle ? 255 : color.g;
            p[2] = middle ? 255 : color.b;
            p[3] = 255;
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    engine::Texture* texture = engine::Texture::createWithPixels(size, size, std::move(pixels));
    return texture && texture->savePng(path);
}

// A filled rectangle.
inline bool writeBox(const std::string& path, int width, int height, Rgb color) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = 255;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    engine::Texture* texture = engine::Texture::createWithPixels(width, height, std::move(pixels));
    return texture && texture->savePng(path);
}

inline const Rgb kGemColors[5] = {
    {40, 110, 255}, {235, 40, 40}, {250, 215, 30}, {40, 200, 70}, {245, 90, 200}};
inline const char* const kColorNames[5] = {"blue", "red", "yellow", "green", "pink"};
inline const char* const kPowerupNames[4] = {"bomb", "color", "blackHole", "sort"};

inline std::string numbered(const char* pattern, int n) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

// Every picture loadAnimation and the gems read, under root.
inline void writeGemPictures(const std::string& root) {
    for (int c = 0; c < 5; ++c) {
        std::string name = kColorNames[c];
        writeDisc(root + "/Images/Game/Gem/gem_" + name + ".png", 80, kGemColors[c]);
        writeDisc(root + "/Images/Game/Gem/gem_" + name + "_disable.png", 80, {120, 120, 120});
        for (int p = 0; p < 4; ++p) {
            Rgb mixed = {uint8_t(kGemColors[c].r / 2 + 60 * p), uint8_t(kGemColors[c].g / 2),
                         uint8_t(kGemColors[c].b / 2)};
            writeDisc(root + "/Images/Game/Gem/" + kPowerupNames[p] + "_" + name + ".png", 80, mixed, true);
        }
    }
    struct Frames {
        const char* pattern;
        int first, last;
        Rgb color;
        int size;
    };
    const Frames frames[] = {
        {"/Images/Game/Effect/gem_explosion_normal%d.png", 1, 9, {255, 255, 255}, 100},
        {"/Images/Game/Effect/bomb_explosion%d.png", 1, 11, {255, 140, 0}, 120},
        {"/Images/Game/Effect/gem_explosion_firemode%d.png", 1, 12, {255, 60, 0}, 100},
        {"/Images/Game/Effect/diamond_spawning%d.png", 1, 9, {200, 255, 255}, 90},
        {"/Images/Game/Gem/diamond_fireball%d.png", 1, 8, {255, 100, 0}, 80},
        {"/Images/Game/Gem/plasmadiamond%d.png", 1, 8, {150, 60, 255}, 80},
        {"/Images/Game/Effect/horizontal_fire_%d.png", 0, 4, {255, 180, 0}, 60},
        {"/Images/Game/Effect/vertical_fire_%d.png", 0, 2, {255, 120, 0}, 60},
    };
    for (const Frames& f : frames) {
        for (int n = f.first; n <= f.last; ++n) {
            writeDisc(root + numbered(f.pattern, n), f.size - 2 * (n - f.first), f.color, n % 2 == 0);
        }
    }
}

}  // namespace apptest
