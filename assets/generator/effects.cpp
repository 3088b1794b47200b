// ---------------------------------------------------------------------------------------------
// Effects: explosion frames (normal, bomb, fire mode), the spawning sparkle, the bonus-mode flame
// edges, the fireball flame, the plasma ring and rays, the vortex parts and the hint marker.
// ---------------------------------------------------------------------------------------------
#include <cmath>

#include "Asset.h"
#include "Palette.h"

namespace gen {

namespace {

const std::string E = "Images/Game/Effect/";

double ease(double t) { return 1 - (1 - t) * (1 - t); }

// A burst of n frames: a flash that grows and fades, shards flying out, embers.
// 160x160: twice a board cell, the burst spills over the neighbours as it grows.
std::string burst(int frame, int frames, Rgb hot, Rgb edge, int shards, double reach,
                  const std::string& extra = "") {
    double t = (frame + 0.5) / frames, e = ease(t);
    double fade = t < 0.3 ? 1.0 : 1.0 - (t - 0.3) / 0.7;
    std::string defs = glow("flash", lighter(hot, 0.6), 1.0) + glow("ring", edge, 0.9);
    std::string s;
    s += circle(80, 80, 20 + 55 * e * reach, "url(#ring)", "opacity=\"" + num(fade * 0.8) + "\"");
    s += circle(80, 80, 14 + 30 * e, "url(#flash)", "opacity=\"" + num(fade) + "\"");
    for (int i = 0; i < shards; ++i) {
        double a = i * 2 * M_PI / shards + (i % 3) * 0.2;
        double d = (12 + 62 * e * reach) * (0.75 + 0.25 * ((i * 7) % 4) / 3.0);
        double x = 80 + std::cos(a) * d, y = 80 + std::sin(a) * d, sz = 7 * (1 - 0.6 * t);
        s += polygon(regular(x, y, sz, 4, a * 57.3, sz * 0.4), css(i % 2 ? hot : edge),
                     "opacity=\"" + num(fade) + "\"");
    }
    return document(160, 160, defs, s + extra);
}

std::string sparkle(int frame) {
    // Stars that open, turn and close: the moment a special gem appears. 120x120, a cell and a
    // half, so the glints show around the new gem.
    double t = (frame + 0.5) / 9.0, k = std::sin(t * M_PI);
    std::string defs = glow("g", {255, 250, 210}, 0.9);
    std::string s = circle(60, 60, 20 + 35 * k, "url(#g)");
    s += polygon(regular(60, 60, 14 + 40 * k, 4, frame * 10.0, 5 + 4 * k), "#fff",
                 "opacity=\"" + num(0.4 + 0.6 * k) + "\"");
    for (int i = 0; i < 6; ++i) {
        double a = i * M_PI / 3 + t * 2;
        double d = 20 + 28 * t;
        s += polygon(regular(60 + std::cos(a) * d, 60 + std::sin(a) * d, 8 * k + 2, 4, 45, 2), "#fffbd0");
    }
    return document(120, 120, defs, s);
}

// Flame tongues along one edge; phase 0..1 moves each tongue smoothly, so frames 0..4 played
// forwards and back swing without a jump.
std::string flameEdge(int frame, bool horizontal) {
    int w = horizontal ? 640 : 90, h = horizontal ? 110 : 1136;
    double phase = frame / 4.0 * M_PI;
    int n = horizontal ? 16 : 26;
    double len = horizontal ? 640.0 : 1136.0, depth = horizontal ? 110.0 : 90.0;
    std::string defs =
        "<linearGradient id=\"f\" x1=\"" +
        std::string(horizontal ? "0\" y1=\"1\" x2=\"0\" y2=\"0" : "0\" y1=\"0\" x2=\"1\" y2=\"0") +
        "\"><stop offset=\"0\" stop-color=\"#ff3c00\"/><stop offset=\"0.5\" stop-color=\"#ff9a00\"/>"
        "<stop offset=\"1\" stop-color=\"#ffe070\" stop-opacity=\"0.2\"/></linearGradient>";
    auto pt = [&](double along, double out) {
        return horizontal ? num(along) + "," + num(h - out) : num(out) + "," + num(along);
    };
    std::string layers;
    for (int layer = 0; layer < 2; ++layer) {
        double scale = layer == 0 ? 1.0 : 0.6;
        std::string d = "M" + pt(0, 0);
        for (int i = 0; i < n; ++i) {
            double a0 = len * i / n, a1 = len * (i + 0.5) / n, a2 = len * (i + 1) / n;
            double tip = depth * scale *
                         (0.55 + 0.35 * std::sin(phase + i * 1.9 + layer) + 0.1 * std::cos(phase * 2 + i));
            double sway = (len / n) * 0.25 * std::sin(phase + i * 1.3);
            d += " L" + pt(a0, depth * 0.25 * scale) + " Q" + pt(a1 - sway, tip * 0.6) + " " +
                 pt(a1 + sway, tip) + " Q" + pt(a1 + sway * 0.5, tip * 0.5) + " " +
                 pt(a2, depth * 0.25 * scale);
        }
        d += " L" + pt(len, 0) + " Z";
        layers += path(d, layer == 0 ? "url(#f)" : "#fff2a0", layer == 0 ? "" : "opacity=\"0.55\"");
    }
    return document(w, h, defs, layers);
}

}  // namespace

void addEffects(Pack& pack) {
    for (int f = 1; f <= 9; ++f)
        pack.svg(E + "gem_explosion_normal" + std::to_string(f) + ".png", 160, 160,
                 burst(f - 1, 9, {255, 255, 230}, {140, 210, 255}, 10, 0.8));
    for (int f = 1; f <= 11; ++f) {
        double t = (f - 0.5) / 11.0;
        // The bomb adds a dark smoke ring behind its fire.
        std::string smoke = circle(80, 80, 30 + 45 * ease(t), "none",
                                   "stroke=\"#3a3030\" stroke-width=\"" + num(10 * (1 - t)) +
                                       "\" opacity=\"" + num(0.6 * (1 - t)) + "\"");
        pack.svg(E + "bomb_explosion" + std::to_string(f) + ".png", 160, 160,
                 burst(f - 1, 11, {255, 220, 90}, {255, 90, 20}, 14, 1.0, smoke));
    }
    for (int f = 1; f <= 12; ++f)
        pack.svg(E + "gem_explosion_firemode" + std::to_string(f) + ".png", 160, 160,
                 burst(f - 1, 12, {255, 240, 120}, {255, 60, 0}, 12, 0.95));
    for (int f = 1; f <= 9; ++f)
        pack.svg(E + "diamond_spawning" + std::to_string(f) + ".png", 120, 120, sparkle(f - 1));
    // 640x110: spans the width (scaled by W/640) with tongues about a cell high.
    for (int f = 0; f <= 4; ++f)
        pack.svg(E + "horizontal_fire_" + std::to_string(f) + ".png", 640, 110, flameEdge(f, true));
    // 90x1136: spans the height (scaled by H/1136), about a cell deep.
    for (int f = 0; f <= 2; ++f)
        pack.svg(E + "vertical_fire_" + std::to_string(f) + ".png", 90, 1136, flameEdge(f * 2, false));

    // Fireball flame, 100x240: anchored at (0.5, 0.1) its head leads and the tail trails back
    // about three cells; scale mode 1 keeps it a column wide.
    {
        std::string defs =
            "<linearGradient id=\"t\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\"><stop offset=\"0\" "
            "stop-color=\"#fff8c0\"/>"
            "<stop offset=\"0.25\" stop-color=\"#ffb000\"/><stop offset=\"0.7\" stop-color=\"#ff4000\"/>"
            "<stop offset=\"1\" stop-color=\"#ff2000\" stop-opacity=\"0\"/></linearGradient>" +
            glow("h", {255, 250, 200}, 1.0);
        std::string s =
            path("M50,0 C80,70 95,150 86,196 C80,226 62,240 50,240 C38,240 20,226 14,196 C5,150 20,70 50,0Z",
                 "url(#t)");
        s += path(
            "M50,60 C64,120 70,170 66,200 C62,220 56,228 50,228 C44,228 38,220 34,200 C30,170 36,120 50,60Z",
            "#ffe880", "opacity=\"0.7\"");
        s += circle(50, 210, 26, "url(#h)");
        pack.svg(E + "fire.png", 100, 240, document(100, 240, defs, s));
    }
    // Plasma ring 370x370: the rays sit at its centre (185, 185); scaled to s it covers about
    // four cells around the plasma gem.
    {
        std::string defs =
            glow("g", {150, 110, 255}, 0.6) + radial("c", {255, 255, 255}, {170, 120, 255}, 0.5, 0.5, 0.5);
        std::string s = circle(185, 185, 184, "url(#g)");
        s += circle(185, 185, 150, "none", "stroke=\"#c9b6ff\" stroke-width=\"10\" opacity=\"0.8\"");
        s +=
            circle(185, 185, 132, "none", "stroke=\"#7ee8ff\" stroke-width=\"4\" stroke-dasharray=\"18 10\"");
        s += circle(185, 185, 46, "url(#c)");
        pack.svg(E + "plasmaRing.png", 370, 370, document(370, 370, defs, s));
        for (int v = 1; v <= 2; ++v) {
            // 360x360: rays a little inside the ring, turning against each other.
            std::string r;
            int n = v == 1 ? 8 : 12;
            for (int i = 0; i < n; ++i) {
                double a = i * 360.0 / n + (v == 2 ? 15 : 0);
                r += "<polygon points=\"180,180 " + num(v == 1 ? 172 : 176) + ",10 " +
                     num(v == 1 ? 188 : 184) + ",10\" fill=\"" + std::string(v == 1 ? "#e6dcff" : "#9ff0ff") +
                     "\" opacity=\"0.75\" transform=\"rotate(" + num(a) + " 180 180)\"/>\n";
            }
            pack.svg(E + "plasmaRays" + std::to_string(v) + ".png", 360, 360, document(360, 360, "", r));
        }
    }
    // Vortex: the outer ring 240x240 (shrinks from s to 0.2s over about three cells), the hole
    // 120x120, hands 56x56 that sit on each flying gem copy, arms 24x120 stretched from the hole
    // to a gem (anchor (0.5, 0): the arm grows from its bottom edge).
    {
        std::string defs = radial("r", {40, 0, 60}, {150, 60, 220}, 0.5, 0.5, 0.5);
        std::string s = circle(120, 120, 116, "url(#r)", "opacity=\"0.85\"");
        for (int i = 0; i < 6; ++i)
            s += path("M120,120 Q" + num(120 + 90 * std::cos(i * M_PI / 3)) + "," +
                          num(120 + 90 * std::sin(i * M_PI / 3)) + " " +
                          num(120 + 112 * std::cos(i * M_PI / 3 + 0.9)) + "," +
                          num(120 + 112 * std::sin(i * M_PI / 3 + 0.9)),
                      "none",
                      "stroke=\"#e0c0ff\" stroke-width=\"5\" opacity=\"0.8\" stroke-linecap=\"round\"");
        pack.svg(E + "blackHole_outerRing.png", 240, 240, document(240, 240, defs, s));
        std::string h = glow("g", {170, 90, 255}, 0.9);
        pack.svg(E + "blackHole_hole.png", 120, 120,
                 document(120, 120, h,
                          circle(60, 60, 58, "url(#g)") +
                              circle(60, 60, 30, "#05000a", "stroke=\"#d8b8ff\" stroke-width=\"3\"")));
        for (int v = 1; v <= 2; ++v) {
            std::string hand = circle(28, 28, 24, "none",
                                      "stroke=\"#e8d0ff\" stroke-width=\"4\" stroke-dasharray=\"" +
                                          std::string(v == 1 ? "12 6" : "6 4") + "\"");
            hand += polygon(regular(28, 28, 10, v == 1 ? 3 : 4, 0), "#e8d0ff");
            pack.svg(E + "blackHole_hand" + std::to_string(v) + ".png", 56, 56, document(56, 56, "", hand));
            std::string ad =
                "<linearGradient id=\"a\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\"><stop offset=\"0\" "
                "stop-color=\"#3a0060\"/>"
                "<stop offset=\"1\" stop-color=\"" +
                std::string(v == 1 ? "#c890ff" : "#90b0ff") + "\" stop-opacity=\"0.6\"/></linearGradient>";
            pack.svg(
                E + "blackHole_arm" + std::to_string(v) + ".png", 24, 120,
                document(24, 120, ad, path("M12,120 C2,90 4,40 9,0 L15,0 C20,40 22,90 12,120Z", "url(#a)")));
        }
    }
    // Hint marker 85x85: a glowing ring exactly one cell pitch wide.
    pack.svg(E + "hint.png", 85, 85,
             document(85, 85, glow("g", {255, 255, 255}, 0.0),
                      circle(42.5, 42.5, 38, "none", "stroke=\"#fff\" stroke-width=\"6\"") +
                          circle(42.5, 42.5, 32, "none", "stroke=\"#ffe060\" stroke-width=\"3\"")));
}

}  // namespace gen
