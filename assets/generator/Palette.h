// The look shared by every family: the five gem colours (each with its own cut, so that the
// colours also part in grey and for red-green colour blindness) and the UI colours.
#pragma once
#include <string>
#include <vector>

#include "Svg.h"

namespace gen {

struct GemStyle {
    const char* name;  // the colour's string name used in file names
    Rgb base;
    enum Cut { Round, Square, Triangle, Hexagon, Rhombus } cut;
};

// In GemColor order: blue, red, yellow, green, pink.
const std::vector<GemStyle>& gemStyles();
// Powerup string names in GemPowerUp order.
const std::vector<std::string>& powerupNames();

// The jewel itself, drawn in a box of `size` centred on (cx, cy); `id` keeps gradient ids unique
// inside one document; `dim` draws it greyed (the disabled gem).
std::string jewel(const GemStyle& g, double cx, double cy, double size, const std::string& id,
                  bool dim = false);
std::string jewelDefs(const GemStyle& g, const std::string& id, bool dim = false);

// The white emblem of a powerup kind ("bomb", "color", "blackHole", "sort") on a dark disc.
std::string powerupEmblem(const std::string& kind, double cx, double cy, double r);

namespace ui {
inline const Rgb ink = {28, 32, 74};       // dark navy text and outlines
inline const Rgb panel = {250, 244, 228};  // cream panel face
inline const Rgb panelEdge = {190, 140, 70};
inline const Rgb gold = {255, 196, 40};
inline const Rgb teal = {32, 170, 180};
inline const Rgb violet = {96, 56, 170};
inline const Rgb green = {70, 180, 60};
inline const Rgb red = {220, 60, 60};
inline const Rgb blue = {40, 120, 220};
}  // namespace ui

}  // namespace gen
