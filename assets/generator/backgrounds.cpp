// ---------------------------------------------------------------------------------------------
// Backgrounds: the 30 game backgrounds and the settings, sign-in and tutorial screens.
// All 640x1136: the full design space; they are stretched over the visible area (scale mode 0).
// Each game background has its own hue and one of six patterns, darkened in the middle so the
// gems stay readable on top of it.
// ---------------------------------------------------------------------------------------------
#include <cmath>
#include <cstdint>

#include "Asset.h"
#include "Palette.h"

namespace gen {

namespace {

// Takes the hue in degrees and s and v from 0 to 1. c is the strength of the leading channel, x
// that of the second one, and m lifts all three to the wanted brightness. Hue 60 with s and v at 1
// gives c = 1, x = 1 and m = 0, so sector 1 yields full red and green: yellow.
Rgb hsv(double h, double s, double v) {
    h = std::fmod(h, 360.0);
    // fmod keeps the sign of its input, so a negative hue needs one more turn to land in a sector
    // from 0 to 5.
    if (h < 0) h += 360;
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    int k = static_cast<int>(h / 60);
    switch (k) {
        case 0:
            r = c;
            g = x;
            break;
        case 1:
            r = x;
            g = c;
            break;
        case 2:
            g = c;
            b = x;
            break;
        case 3:
            g = x;
            b = c;
            break;
        case 4:
            r = x;
            b = c;
            break;
        default:
            r = c;
            b = x;
            break;
    }
    return {static_cast<int>((r + m) * 255), static_cast<int>((g + m) * 255),
            static_cast<int>((b + m) * 255)};
}

// A small generator whose unsigned arithmetic wraps at 32 bits. A given seed always yields the
// same sequence, so repeated runs do not depend on the clock or on global state.
struct Random {
    uint32_t s;
    double next() {
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value from 0 up to but
        // not including 1.
        return (s >> 8) / 16777216.0;
    }
};

// Only kind 0 and the default case draw from rnd; the other patterns are the same for any seed and
// vary by colour alone.
std::string pattern(int kind, Rgb c, Random& rnd) {
    std::string s;
    std::string light = css(lighter(c, 0.35));
    switch (kind) {
        case 0:  // soft bokeh discs
            for (int i = 0; i < 26; ++i)
                s += circle(rnd.next() * 640, rnd.next() * 1136, 20 + rnd.next() * 70, light,
                            "opacity=\"" + num(0.08 + rnd.next() * 0.14) + "\"");
            break;
        case 1:  // diagonal bands
            // The bands reach far outside the canvas because they are turned 25 degrees about its
            // centre (320, 568); without the overhang the corners would stay empty.
            for (int i = -6; i < 14; ++i)
                s += rect(i * 90, -300, 40, 1800, 0, light,
                          "opacity=\"0.16\" transform=\"rotate(25 320 568)\"");
            break;
        case 2:  // a lattice of diamonds
            // Four points with no rotation make a diamond. Odd rows move by 40, half the spacing
            // of 80, so the rows interlock.
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 9; ++x)
                    s += polygon(regular(x * 80 + (y % 2) * 40, y * 60, 22, 4, 0), light, "opacity=\"0.14\"");
            break;
        case 3:  // rays from the top
            // The rays share a tip above the canvas and end at y 1300, below its lower edge, so
            // neither end shows. Each is 40 wide at its base.
            for (int i = 0; i < 18; ++i)
                s += polygon({{320, -100}, {-600 + i * 110.0, 1300}, {-560 + i * 110.0, 1300}}, light,
                             "opacity=\"0.14\"");
            break;
        case 4:  // waves
            for (int i = 0; i < 14; ++i) {
                // The lower edge repeats the upper curve 30 units down, drawn backwards so that
                // the outline closes: control points y - 40 and y + 40 return as y - 10 and y +
                // 70.
                double y = i * 90;
                s += path("M0," + num(y) + " C160," + num(y - 40) + " 480," + num(y + 40) + " 640," + num(y) +
                              " L640," + num(y + 30) + " C480," + num(y + 70) + " 160," + num(y - 10) +
                              " 0," + num(y + 30) + "Z",
                          light, "opacity=\"0.14\"");
            }
            break;
        default:  // scattered stars
            for (int i = 0; i < 40; ++i)
                s += polygon(regular(rnd.next() * 640, rnd.next() * 1136, 6 + rnd.next() * 16, 5,
                                     rnd.next() * 70, 3 + rnd.next() * 4),
                             light, "opacity=\"" + num(0.1 + rnd.next() * 0.15) + "\"");
    }
    return s;
}

// Later shapes cover earlier ones, so the order is gradient, pattern, vignette. The vignette is
// clear out to 0.45 of its radius and then darkens towards the edges. The ids "bg" and "v" must
// match the url() fills below.
std::string background(Rgb top, Rgb bottom, int kind, uint32_t seed, bool vignette) {
    Random rnd{seed};
    std::string defs =
        linear("bg", top, bottom) +
        "<radialGradient id=\"v\" cx=\"0.5\" cy=\"0.5\" r=\"0.7\"><stop offset=\"0.45\" stop-color=\"#000\" "
        "stop-opacity=\"0\"/><stop offset=\"1\" stop-color=\"#000\" stop-opacity=\"0.45\"/></radialGradient>";
    std::string s = rect(0, 0, 640, 1136, 0, "url(#bg)");
    // The pattern starts from the colour halfway down the gradient, which pattern() then lightens.
    s += pattern(kind, mix(top, bottom, 0.5), rnd);
    if (vignette) s += rect(0, 0, 640, 1136, 0, "url(#v)");
    return document(640, 1136, defs, s);
}

}  // namespace

void addBackgrounds(Pack& pack) {
    for (int n = 1; n <= 30; ++n) {
        // 11 and 30 have no common factor, so the remainder takes each value from 0 to 29 once.
        // For n = 1, 2, 3 the hues are 132, 264 and 36.
        double hue = ((n * 11) % 30) * 12.0;  // 30 different hues, 12 degrees apart; neighbours 132 apart
        // hue + 35 can pass 360, as 348 + 35 = 383 does; hsv wraps it to 23.
        Rgb top = hsv(hue, 0.65, 0.62), bottom = hsv(hue + 35, 0.8, 0.22);
        // n % 6 cycles through the patterns: 1 gives bands, 5 falls to the default stars and 6
        // returns to discs.
        pack.svg("Images/Game/GUI/bg_" + std::to_string(n) + ".png", 640, 1136,
                 background(top, bottom, n % 6, static_cast<uint32_t>(n * 7919), true));
    }
    pack.svg("Images/Settings/settings_bg.png", 640, 1136,
             background(hex("#2b6cb0"), hex("#142a5c"), 2, 11, true));
    pack.svg("Images/RegisterUser/registeruser_bg.png", 640, 1136,
             background(hex("#6a3fc1"), hex("#1d1050"), 0, 23, true));
    pack.svg("Images/Tutorial/tutorial_bg.png", 640, 1136,
             background(hex("#1f9e8e"), hex("#0c3a4a"), 4, 37, true));
}

}  // namespace gen
