// ---------------------------------------------------------------------------------------------
// Gems: the five plain jewels, their greyed versions, the powerup gems (bomb, colour change,
// vortex, grouper over each colour), the lucky gem and the two special gem animations.
// Size 80x80 for every board picture: the board's cell pitch is 85 design pixels, so 80 leaves a
// 5-pixel gap between neighbours at scale 1.
// ---------------------------------------------------------------------------------------------
#include <cmath>

#include "Asset.h"
#include "Palette.h"

namespace gen {

// Builds the gem pictures as SVG text and queues each one with Pack::svg under its output path.
// addGems walks the style table and, for each style, joins the gradients from jewelDefs with the
// shapes from jewel, putting powerupEmblem on top for the powerup variants; the two animations
// have a frame function each. jewelDefs and jewel are tied only by the id string and the dim flag,
// so both must get the same values within one picture. The order of the style table matters too,
// because the lucky gem picks its style by position.
const std::vector<GemStyle>& gemStyles() {
    static const std::vector<GemStyle> s = {
        {"blue", {38, 104, 232}, GemStyle::Round},       // dark, round brilliant
        {"red", {222, 32, 52}, GemStyle::Square},        // mid-dark, square cushion
        {"yellow", {255, 204, 36}, GemStyle::Triangle},  // lightest, trillion
        {"green", {30, 178, 72}, GemStyle::Hexagon},     // mid, emerald hexagon
        {"pink", {246, 92, 214}, GemStyle::Rhombus},     // light, tall marquise rhombus
    };
    return s;
}

// Each name serves twice: as the prefix of the output file, such as bomb_blue.png, and as the key
// powerupEmblem compares. A name without its own branch there gets the drawing of the last branch,
// so a new powerup needs an entry here and a branch there.
const std::vector<std::string>& powerupNames() {
    static const std::vector<std::string> n = {"bomb", "color", "blackHole", "sort"};
    return n;
}

namespace {

using Pts = std::vector<std::pair<double, double>>;

// Corners come back in order around the centre, since jewel joins corner i to corner i + 1 and the
// last one back to the first. Points out of order would give crossing facets.
Pts outline(GemStyle::Cut cut, double cx, double cy, double r) {
    switch (cut) {
        case GemStyle::Round:
            return regular(cx, cy, r, 16, 11.25);
        case GemStyle::Square: {
            // A cushion: a square with its corners cut.
            double a = r * 0.86, c = r * 0.3;
            return {{cx - a + c, cy - a}, {cx + a - c, cy - a}, {cx + a, cy - a + c}, {cx + a, cy + a - c},
                    {cx + a - c, cy + a}, {cx - a + c, cy + a}, {cx - a, cy + a - c}, {cx - a, cy - a + c}};
        }
        case GemStyle::Triangle: {
            Pts p = regular(cx, cy + r * 0.14, r * 1.08, 3, 0);
            // Soften the three points so the trillion fits its cell.
            Pts out;
            // Each side gives two points, at 12% and 88% of its length, so three sides give six.
            // The 88% point of one side and the 12% point of the next are joined by a short edge
            // that replaces the sharp corner, and jewel draws six facets.
            for (size_t i = 0; i < 3; ++i) {
                auto a = p[i], b = p[(i + 1) % 3];
                out.push_back(
                    {a.first + (b.first - a.first) * 0.12, a.second + (b.second - a.second) * 0.12});
                out.push_back(
                    {a.first + (b.first - a.first) * 0.88, a.second + (b.second - a.second) * 0.88});
            }
            return out;
        }
        case GemStyle::Hexagon:
            return regular(cx, cy, r * 0.98, 6, 30);
        case GemStyle::Rhombus:
            // The points at 0.42 r sit almost on the straight line from tip to side: at x = 0.42 r
            // that line is at 0.417 r. They split each long side in two, so the bevel gets eight
            // facets instead of four.
            return {{cx, cy - r},        {cx + r * 0.42, cy - r * 0.42},
                    {cx + r * 0.72, cy}, {cx + r * 0.42, cy + r * 0.42},
                    {cx, cy + r},        {cx - r * 0.42, cy + r * 0.42},
                    {cx - r * 0.72, cy}, {cx - r * 0.42, cy - r * 0.42}};
    }
    // Reached for a cut without a case. The facet loops in jewel then run zero times, so no
    // remainder by a size of zero is taken.
    return {};
}

Pts scaled(const Pts& p, double cx, double cy, double k) {
    Pts out;
    for (auto& [x, y] : p) out.push_back({cx + (x - cx) * k, cy + (y - cy) * k});
    return out;
}

}  // namespace

std::string jewelDefs(const GemStyle& g, const std::string& id, bool dim) {
    // jewel repeats this expression for its bevel colours. Both must change together, or the table
    // gradient no longer matches the facets around it.
    Rgb c = dim ? mix(grey(g.base), {150, 150, 150}, 0.35) : g.base;
    return radial(id + "t", lighter(c, 0.55), c, 0.38, 0.32, 0.75) + glow(id + "h", {255, 255, 255}, 0.9);
}

std::string jewel(const GemStyle& g, double cx, double cy, double size, const std::string& id, bool dim) {
    Rgb c = dim ? mix(grey(g.base), {150, 150, 150}, 0.35) : g.base;
    double r = size * 0.47;
    Pts outer = outline(g.cut, cx, cy, r);
    // scaled keeps the number and order of the points, so inner[i] lies on the same ray from the
    // centre as outer[i]. The facet loop relies on that to pair them.
    Pts inner = scaled(outer, cx, cy, 0.58);
    std::string s;
    // Drop shadow, then the bevel facets shaded by their facing towards a top-left light.
    s += polygon(scaled(outer, cx, cy + size * 0.03, 1.02), "#000", "opacity=\"0.35\"");
    for (size_t i = 0; i < outer.size(); ++i) {
        size_t k = (i + 1) % outer.size();
        double mx = (outer[i].first + outer[k].first) / 2 - cx,
               my = (outer[i].second + outer[k].second) / 2 - cy;
        double len = std::hypot(mx, my);
        // The edge's midpoint, seen from the centre, stands for the facet's facing. (-0.6, -0.8)
        // has length 1 and points up and left, as y grows downwards in SVG. A top facet with
        // midpoint (0, -30) gives 0.8 and is lightened by 0.36; the bottom one gives -0.8 and is
        // darkened by as much. The length test keeps a midpoint on the centre from dividing by
        // zero.
        double light = (-mx * 0.6 - my * 0.8) / (len > 0 ? len : 1);  // -1..1
        Rgb f = light > 0 ? lighter(c, 0.45 * light) : darker(c, -0.45 * light);
        s += polygon({outer[i], outer[k], inner[k], inner[i]}, css(f),
                     "stroke=\"" + css(darker(c, 0.35)) + "\" stroke-width=\"0.8\"");
    }
    // The table, its star facets and a highlight.
    s += polygon(inner, "url(#" + id + "t)", "stroke=\"" + css(lighter(c, 0.3)) + "\" stroke-width=\"0.8\"");
    // Steps of two put a pale wedge on every second edge, so a table with eight corners gets four.
    // The remainder would only wrap for an odd number of corners.
    for (size_t i = 0; i < inner.size(); i += 2)
        s += polygon({{cx, cy}, inner[i], inner[(i + 1) % inner.size()]}, "#fff", "opacity=\"0.12\"");
    s += polygon(outer, "none",
                 "stroke=\"" + css(darker(c, 0.55)) + "\" stroke-width=\"" + num(size * 0.03) + "\"");
    // The greyed version gets neither highlight nor sparkle, so the h gradient that jewelDefs
    // still defines goes unused there.
    if (!dim) {
        s += "<ellipse cx=\"" + num(cx - r * 0.3) + "\" cy=\"" + num(cy - r * 0.36) + "\" rx=\"" +
             num(r * 0.26) + "\" ry=\"" + num(r * 0.14) + "\" fill=\"url(#" + id +
             "h)\" transform=\"rotate(-30 " + num(cx - r * 0.3) + " " + num(cy - r * 0.36) + ")\"/>\n";
        s += polygon(regular(cx + r * 0.32, cy - r * 0.28, r * 0.13, 4, 0, r * 0.03), "#fff",
                     "opacity=\"0.9\"");
    }
    return s;
}

// The kind of a powerup drawn as a white emblem on a dark disc over the jewel.
std::string powerupEmblem(const std::string& kind, double cx, double cy, double r) {
    std::string s = circle(cx, cy, r, "#1c204a", "opacity=\"0.82\" stroke=\"#fff\" stroke-width=\"2.5\"");
    if (kind == "bomb") {
        s += circle(cx - 1, cy + 3, r * 0.5, "#fff");
        // The square turns about its own middle: 0.12 r plus half of 0.3 r is 0.27 r across, and
        // -0.55 r plus 0.15 r is -0.4 r down.
        s += rect(cx + r * 0.12, cy - r * 0.55, r * 0.3, r * 0.3, 2, "#fff",
                  "transform=\"rotate(45 " + num(cx + r * 0.27) + " " + num(cy - r * 0.4) + ")\"");
        // The curve's offsets are relative, so it ends at (0.75 r, -0.7 r) from the centre, right
        // under the spark drawn next at (0.78 r, -0.72 r).
        s += path("M" + num(cx + r * 0.35) + "," + num(cy - r * 0.5) + " q" + num(r * 0.2) + "," +
                      num(-r * 0.3) + " " + num(r * 0.4) + "," + num(-r * 0.2),
                  "none", "stroke=\"#fff\" stroke-width=\"2\"");
        s += polygon(regular(cx + r * 0.78, cy - r * 0.72, r * 0.24, 5, 0, r * 0.1), "#ffd23a");
    } else if (kind == "color") {
        // These are the base colours of gemStyles written in hex, in the same order; a colour
        // changed there has to be changed here as well.
        const char* cols[] = {"#2668e8", "#de2034", "#ffcc24", "#1eb248", "#f65cd6"};
        for (int i = 0; i < 5; ++i) {
            double a = -M_PI / 2 + i * 2 * M_PI / 5;
            s += circle(cx + std::cos(a) * r * 0.5, cy + std::sin(a) * r * 0.5, r * 0.27, cols[i],
                        "stroke=\"#fff\" stroke-width=\"1.5\"");
        }
        s += circle(cx, cy, r * 0.16, "#fff");
    } else if (kind == "blackHole") {
        // A three-armed spiral.
        for (int i = 0; i < 3; ++i) {
            double a0 = i * 120.0;
            std::string d = "M" + num(cx) + "," + num(cy);
            for (int t = 1; t <= 12; ++t) {
                // Angle and radius grow together, which makes the spiral. At t = 12 an arm has
                // turned 264 degrees and reached 0.84 r, still inside the disc.
                double a = (a0 + t * 22.0) * M_PI / 180.0, rr = r * 0.07 * t;
                d += " L" + num(cx + std::cos(a) * rr) + "," + num(cy + std::sin(a) * rr);
            }
            s +=
                path(d, "none",
                     "stroke=\"#fff\" stroke-width=\"3\" stroke-linecap=\"round\" stroke-linejoin=\"round\"");
        }
        s += circle(cx, cy, r * 0.18, "#000", "stroke=\"#fff\" stroke-width=\"1.5\"");
    } else {  // sort: four same-coloured blocks gathered into a group
        // Bit by bit i gives column (i % 2) and row (i / 2). Starting q + 1.5 before the centre
        // and stepping q + 3 leaves a gap of 3 in the middle and keeps the grid centred.
        double q = r * 0.36;
        for (int i = 0; i < 4; ++i)
            s += rect(cx - q - 1.5 + (i % 2) * (q + 3), cy - q - 1.5 + (i / 2) * (q + 3), q, q, 2,
                      i == 3 ? "#ffd23a" : "#fff");
    }
    return s;
}

namespace {

std::string fireballFrame(int f) {
    // Flame tongues circling the core; eight frames make one turn of the flicker.
    std::string defs =
        radial("core", {255, 250, 200}, {255, 120, 0}, 0.5, 0.55, 0.55) + glow("halo", {255, 110, 0}, 0.8);
    std::string s = circle(40, 40, 39, "url(#halo)");
    for (int i = 0; i < 9; ++i) {
        double a = (i * 40.0 + f * 45.0 / 2.0) * M_PI / 180.0;
        // The sine repeats after eight frames, as each frame moves it by an eighth of a turn. The
        // reach stays between 21 and 33, and the 1.7 per tongue keeps neighbours out of step.
        double len = 27 + 6 * std::sin(f * M_PI / 4 + i * 1.7);
        double x = 40 + std::cos(a) * len, y = 40 + std::sin(a) * len;
        // A vector of length 9 at right angles to the tongue, which makes its base 18 wide.
        double px = -std::sin(a) * 9, py = std::cos(a) * 9;
        s += path("M" + num(40 + px) + "," + num(40 + py) + " Q" + num(x + px * 0.6) + "," +
                      num(y + py * 0.6) + " " + num(x) + "," + num(y) + " Q" + num(x - px * 0.2) + "," +
                      num(y - py * 0.2) + " " + num(40 - px) + "," + num(40 - py) + "Z",
                  i % 2 ? "#ff7a00" : "#ffb000", "opacity=\"0.9\"");
    }
    s += circle(40, 40, 20 + (f % 2), "url(#core)", "stroke=\"#fff4b0\" stroke-width=\"2\"");
    s += circle(34, 34, 6, "#fff", "opacity=\"0.8\"");
    return document(80, 80, defs, s);
}

std::string plasmaFrame(int f) {
    // An electric orb: a violet core with lightning arcs that jump every frame.
    std::string defs =
        radial("core", {240, 230, 255}, {130, 60, 240}, 0.45, 0.4, 0.6) + glow("halo", {120, 200, 255}, 0.7);
    std::string s = circle(40, 40, 39, "url(#halo)");
    s += circle(40, 40, 22, "url(#core)", "stroke=\"#c8f0ff\" stroke-width=\"2\"");
    for (int i = 0; i < 5; ++i) {
        // The jumps are computed, not random, so every run gives the same text and main can skip
        // unchanged frames. For i = 2 and f = 2 the angle is 144 + 34 + 9 = 187 degrees.
        double a = (i * 72.0 + f * 17.0 + (i * f % 3) * 9.0) * M_PI / 180.0;
        std::string d = "M" + num(40 + std::cos(a) * 12) + "," + num(40 + std::sin(a) * 12);
        for (int k = 1; k <= 4; ++k) {
            // The sign of j flips with k, which gives the zigzag, and with f, which mirrors it
            // from frame to frame. The radii are 18.5, 25, 31.5 and 38.
            double rr = 12 + k * 6.5, j = ((k + f + i) % 2 ? 1 : -1) * 0.22;
            d += " L" + num(40 + std::cos(a + j) * rr) + "," + num(40 + std::sin(a + j) * rr);
        }
        s += path(d, "none", "stroke=\"#e0f8ff\" stroke-width=\"2.2\" stroke-linejoin=\"round\"");
    }
    s += circle(35, 34, 6, "#fff", "opacity=\"0.85\"");
    return document(80, 80, defs, s);
}

}  // namespace

void addGems(Pack& pack) {
    // The id j can be used for every gem because each picture is a document of its own.
    for (auto& g : gemStyles()) {
        std::string n = g.name;
        pack.svg("Images/Game/Gem/gem_" + n + ".png", 80, 80,
                 document(80, 80, jewelDefs(g, "j"), jewel(g, 40, 40, 80, "j")));
        pack.svg("Images/Game/Gem/gem_" + n + "_disable.png", 80, 80,
                 document(80, 80, jewelDefs(g, "j", true),
                          "<g opacity=\"0.85\">" + jewel(g, 40, 40, 80, "j", true) + "</g>"));
        for (auto& kind : powerupNames())
            pack.svg("Images/Game/Gem/" + kind + "_" + n + ".png", 80, 80,
                     document(80, 80, jewelDefs(g, "j"),
                              jewel(g, 40, 40, 80, "j") + powerupEmblem(kind, 40, 41, 21)));
    }
    // The lucky gem of the result page: the yellow jewel with a four-leaf sparkle.
    const GemStyle& yellow = gemStyles()[2];
    pack.svg("Images/Game/Gem/lucky_yellow.png", 80, 80,
             document(80, 80, jewelDefs(yellow, "j"),
                      jewel(yellow, 40, 42, 76, "j") + polygon(regular(64, 14, 12, 4, 0, 3.5), "#fff") +
                          polygon(regular(16, 62, 7, 4, 45, 2), "#fff", "opacity=\"0.8\"")));
    // File names count from 1, while the frame functions take a phase from 0.
    for (int f = 1; f <= 8; ++f) {
        pack.svg("Images/Game/Gem/diamond_fireball" + std::to_string(f) + ".png", 80, 80,
                 fireballFrame(f - 1));
        pack.svg("Images/Game/Gem/plasmadiamond" + std::to_string(f) + ".png", 80, 80, plasmaFrame(f - 1));
    }
}

}  // namespace gen
