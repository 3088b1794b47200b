// Small helpers that write SVG text: a document frame, shapes, gradients, text in the game's
// font (Roboto, weight 900 is Roboto Black) and colour arithmetic.
#pragma once
#include <string>
#include <vector>

namespace gen {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb hex(const char* s);           // "#rrggbb"
std::string css(Rgb c);           // "#rrggbb"
Rgb mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb lighter(Rgb c, double t);     // towards white
Rgb darker(Rgb c, double t);      // towards black
Rgb grey(Rgb c);                  // luminance kept, colour dropped

std::string num(double v);  // compact decimal for coordinates

// A whole document of the given pixel size around `body` (defs go first).
std::string document(int w, int h, const std::string& defs, const std::string& body);

std::string linear(const std::string& id, Rgb top, Rgb bottom, bool vertical = true);
std::string radial(const std::string& id, Rgb inner, Rgb outer, double cx = 0.5, double cy = 0.5,
                   double r = 0.5);
// A radial gradient from a colour to the same colour fully transparent.
std::string glow(const std::string& id, Rgb c, double innerOpacity = 1.0);

std::string rect(double x, double y, double w, double h, double rx, const std::string& fill,
                 const std::string& extra = "");
std::string circle(double cx, double cy, double r, const std::string& fill, const std::string& extra = "");
std::string polygon(const std::vector<std::pair<double, double>>& pts, const std::string& fill,
                    const std::string& extra = "");
// A regular polygon or star (inner radius ri > 0 makes a star of n points).
std::vector<std::pair<double, double>> regular(double cx, double cy, double r, int n, double rotationDeg,
                                               double ri = 0);
std::string path(const std::string& d, const std::string& fill, const std::string& extra = "");

// Text centred on (x, y) (y is the visual middle), in Roboto; weight 900 or 400.
std::string label(const std::string& text, double x, double y, double size, const std::string& fill,
                  int weight = 900, const std::string& extra = "");
// XML-escapes &, <, >, ".
std::string escape(const std::string& s);

}  // namespace gen
