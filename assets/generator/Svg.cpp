// SVG text helpers for the asset families.
#include "Svg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gen {

namespace {
// The range is tested before rounding, so out-of-range values never reach the integer conversion:
// -3.2 gives 0, 254.6 gives 255 and 300 gives 255.
int clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(std::lround(v)); }
}  // namespace

// The first character is skipped without being looked at, so the string must have its "#". For
// "#ff8000" the shifts pick out 255, 128 and 0.
Rgb hex(const char* s) {
    unsigned v = static_cast<unsigned>(std::strtoul(s + 1, nullptr, 16));
    return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}

// Clamping keeps each channel at two hex digits, so "#", six digits and the terminator fill the
// eight bytes exactly.
std::string css(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", clamp255(c.r), clamp255(c.g), clamp255(c.b));
    return buf;
}

// A t outside 0 to 1 runs past the two colours and is stopped by the clamp. Channels 0 and 200
// with t = 0.25 give 50.
Rgb mix(Rgb a, Rgb b, double t) {
    return {clamp255(a.r + (b.r - a.r) * t), clamp255(a.g + (b.g - a.g) * t),
            clamp255(a.b + (b.b - a.b) * t)};
}
Rgb lighter(Rgb c, double t) { return mix(c, {255, 255, 255}, t); }
Rgb darker(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }
Rgb grey(Rgb c) {
    // The weights add up to 1, so white stays 255 and colours that are already grey keep their
    // value; pure red becomes 76.
    int y = clamp255(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
    return {y, y, y};
}

std::string num(double v) {
    char buf[32];
    // Two fixed decimals guarantee a point in any finite number, which stops the zero trimming
    // below from eating whole digits: "100.00" ends as "100" and "2.50" as "2.5".
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0", so the sign is
    // dropped here.
    return s == "-0" ? "0" : s;
}

std::string document(int w, int h, const std::string& defs, const std::string& body) {
    // The viewBox repeats the pixel size, so one drawing unit is one pixel and shapes can use
    // pixel coordinates directly.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
           "\">\n<defs>" + defs + "</defs>\n" + body + "</svg>\n";
}

// The end point is (0, 1) for vertical and (1, 0) for horizontal, as fractions of the box of the
// shape that is filled. A shape uses the gradient through the fill "url(#id)", so ids must be
// unique within a document.
std::string linear(const std::string& id, Rgb top, Rgb bottom, bool vertical) {
    return "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"" + (vertical ? "0" : "1") + "\" y2=\"" +
           (vertical ? "1" : "0") + "\"><stop offset=\"0\" stop-color=\"" + css(top) +
           "\"/><stop offset=\"1\" stop-color=\"" + css(bottom) + "\"/></linearGradient>";
}

// Centre and radius are fractions of the filled shape's box, not pixels.
std::string radial(const std::string& id, Rgb inner, Rgb outer, double cx, double cy, double r) {
    return "<radialGradient id=\"" + id + "\" cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) +
           "\"><stop offset=\"0\" stop-color=\"" + css(inner) + "\"/><stop offset=\"1\" stop-color=\"" +
           css(outer) + "\"/></radialGradient>";
}

// Both stops carry the same colour, so only the opacity fades and no other tint appears towards
// the rim.
std::string glow(const std::string& id, Rgb c, double innerOpacity) {
    return "<radialGradient id=\"" + id + "\"><stop offset=\"0\" stop-color=\"" + css(c) +
           "\" stop-opacity=\"" + num(innerOpacity) + "\"/><stop offset=\"1\" stop-color=\"" + css(c) +
           "\" stop-opacity=\"0\"/></radialGradient>";
}

// As in the other shape helpers, fill and extra go into the tag unescaped; extra must be complete
// attributes such as opacity="0.5".
std::string rect(double x, double y, double w, double h, double rx, const std::string& fill,
                 const std::string& extra) {
    return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
           "\" rx=\"" + num(rx) + "\" fill=\"" + fill + "\" " + extra + "/>\n";
}

std::string circle(double cx, double cy, double r, const std::string& fill, const std::string& extra) {
    return "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\" fill=\"" + fill +
           "\" " + extra + "/>\n";
}

std::string polygon(const std::vector<std::pair<double, double>>& pts, const std::string& fill,
                    const std::string& extra) {
    std::string s = "<polygon points=\"";
    for (auto& [x, y] : pts) s += num(x) + "," + num(y) + " ";
    return s + "\" fill=\"" + fill + "\" " + extra + "/>\n";
}

std::vector<std::pair<double, double>> regular(double cx, double cy, double r, int n, double rotationDeg,
                                               double ri) {
    std::vector<std::pair<double, double>> pts;
    // A star needs an outer and an inner point per tip: n = 5 gives 10 points, 36 degrees apart.
    int steps = ri > 0 ? 2 * n : n;
    for (int i = 0; i < steps; ++i) {
        // SVG's y axis points down, so subtracting 90 degrees puts the first point straight above
        // the centre, and positive rotation turns clockwise.
        double a = (rotationDeg - 90.0) * M_PI / 180.0 + 2.0 * M_PI * i / steps;
        // Even points lie on the outer radius and odd ones on the inner, so a star's first point
        // is a tip.
        double rr = (ri > 0 && (i % 2)) ? ri : r;
        pts.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    return pts;
}

std::string path(const std::string& d, const std::string& fill, const std::string& extra) {
    return "<path d=\"" + d + "\" fill=\"" + fill + "\" " + extra + "/>\n";
}

// Each input character is handled once, so the "&" of an entity just written is not escaped again.
// Text that is already escaped would be: "&amp;" becomes "&amp;amp;".
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Only the text is escaped; fill and extra must already be valid inside the tag. At size 50 the
// baseline lands 18 units below y.
std::string label(const std::string& text, double x, double y, double size, const std::string& fill,
                  int weight, const std::string& extra) {
    // dominant-baseline is not honoured everywhere: shift the baseline by 0.36 em instead.
    return "<text x=\"" + num(x) + "\" y=\"" + num(y + size * 0.36) +
           "\" font-family=\"Roboto\" font-weight=\"" + std::to_string(weight) + "\" font-size=\"" +
           num(size) + "\" text-anchor=\"middle\" fill=\"" + fill + "\" " + extra + ">" + escape(text) +
           "</text>\n";
}

}  // namespace gen
