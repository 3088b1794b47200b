// ---------------------------------------------------------------------------------------------
// Flags: one picture per country code of the game's flag table, plus "country_unknown".
// 72x48 (3:2): the leaderboard cell shows it at 0.75 (54x36) at (552, 60), clear of the score
// above (y 92) and the code below (y 28). Simple flags are drawn from a short description
// (stripes, crosses, discs, stars); flags too intricate to draw get a neutral badge with the code.
// ---------------------------------------------------------------------------------------------
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "Asset.h"
#include "Palette.h"

namespace gen {

namespace {

// The list is one string: the compiler joins the quoted pieces, so each piece but the last must
// end in a space. Without it, the last code of one line and the first of the next would fuse, BV
// and BW into BVBW. addFlags splits the string on whitespace and writes one picture per code, so a
// description whose code is absent here is never drawn.
const char* kCodes =
    "AD AE AF AG AI AL AM AN AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BR BS BT BV "
    "BW BY BZ CA "
    "CC CD CF CG CH CI CK CL CM CN CO CR CS CU CV CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET EU FI FJ "
    "FK FM FO FR "
    "GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS "
    "IT JE JM JO "
    "JP KE KG KH KI KM KN KP KR KV KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MG MH MK ML MM MN "
    "MO MP MQ MR "
    "MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW "
    "PY QA RE RO "
    "RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SY SZ TC TD TF TG TH TJ TK TL TM TN TO "
    "TP TR TT TV "
    "TW TZ UA UG UK UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA ZM ZW";

// Descriptions: h = horizontal stripes top to bottom, v = vertical stripes, n = Nordic cross
// (field, cross, optional inner cross), c = centred cross, d = disc (field, disc), hd / vd =
// stripes with a centre disc (last colour), hs = stripes with a centre star, t = stripes with a
// hoist triangle (last colour), hb = stripes with a hoist band (last colour), s = centre star,
// k = star in the canton, cr = crescent and star, x = saltire (field, saltire), rh = rhombus and
// disc, uk, us, eu. Codes not listed get the badge.
const std::map<std::string, std::string>& descriptions() {
    // Built once, on the first call, and kept until exit, so the returned reference stays valid.
    // In each value the first word picks the branch in draw and the rest are keys for colour, in
    // the order that branch reads them. Repeating a colour widens its stripe: "h r y y r" gives
    // four bands of 12 units, with the yellow 24 high in the middle.
    static const std::map<std::string, std::string> d = {
        {"AD", "v b y r"},
        {"AE", "hb g w k r"},
        {"AM", "h r b o"},
        {"AO", "h r k"},
        {"AR", "hd lb w lb y"},
        {"AT", "h r w r"},
        {"AX", "n b y r"},
        {"AZ", "h lb r g"},
        {"BB", "v nb y nb"},
        {"BD", "d dg r"},
        {"BE", "v k y r"},
        {"BF", "hs r g y"},
        {"BG", "h w g r"},
        {"BO", "h r y g"},
        {"BR", "rh g y b"},
        {"BS", "t lb y lb k"},
        {"BV", "n r w b"},
        {"BW", "h lb k lb"},
        {"CH", "c r w"},
        {"CI", "v o w g"},
        {"CM", "v g r y"},
        {"CN", "k r y"},
        {"CO", "h y b r"},
        {"CR", "h b w r w b"},
        {"CS", "h b w r"},
        {"CZ", "t w r b"},
        {"DE", "h k r y"},
        {"DK", "n r w"},
        {"DZ", "v g w"},
        {"EC", "h y b r"},
        {"EE", "h b k w"},
        {"EG", "h r w k"},
        {"ES", "h r y y r"},
        {"ET", "h g y r"},
        {"EU", "eu"},
        {"FI", "n w b"},
        {"FM", "s lb w"},
        {"FO", "n w b r"},
        {"FR", "v b w r"},
        {"GA", "h g y b"},
        {"GB", "uk"},
        {"GE", "c w r"},
        {"GH", "hs r y g k"},
        {"GM", "h r b g"},
        {"GN", "v r y g"},
        {"GT", "v lb w lb"},
        {"HN", "h b w b"},
        {"HT", "h b r"},
        {"HU", "h r w g"},
        {"ID", "h r w"},
        {"IE", "v g w o"},
        {"IN", "hd o w g b"},
        {"IQ", "h r w k"},
        {"IR", "h g w r"},
        {"IS", "n b w r"},
        {"IT", "v g w r"},
        {"JM", "x g y"},
        {"JP", "d w r"},
        {"KG", "d r y"},
        {"KZ", "d lb y"},
        {"LA", "hd r b r w"},
        {"LT", "h y g r"},
        {"LU", "h r w lb"},
        {"LV", "h m w m"},
        {"MA", "s r g"},
        {"MC", "h r w"},
        {"MD", "v b y r"},
        {"MG", "hb r g w"},
        {"ML", "v g y r"},
        {"MU", "h r b y g"},
        {"MW", "h k r g"},
        {"MX", "vd g w r o"},
        {"NE", "hd o w g o"},
        {"NG", "v g w g"},
        {"NI", "h b w b"},
        {"NL", "h r w b"},
        {"NO", "n r w b"},
        {"PE", "v r w r"},
        {"PL", "h w r"},
        {"PS", "t k w g r"},
        {"PT", "v g r r"},
        {"PW", "d lb y"},
        {"PY", "h r w b"},
        {"RO", "v b y r"},
        {"RS", "h r b w"},
        {"RU", "h w b r"},
        {"SD", "t r w k g"},
        {"SE", "n b y"},
        {"SJ", "n r w b"},
        {"SL", "h g w b"},
        {"SM", "h w lb"},
        {"SN", "v g y r"},
        {"SO", "s lb w"},
        {"SV", "h b w b"},
        {"SY", "h r w k"},
        {"TD", "v b y r"},
        {"TH", "h r w b b w r"},
        {"TJ", "h r w g"},
        {"TN", "d r w"},
        {"TR", "cr r w"},
        {"UA", "h b y"},
        {"UK", "uk"},
        {"US", "us"},
        {"VA", "v y w"},
        {"VE", "h y b r"},
        {"VN", "s r y"},
        {"YE", "h r w k"},
    };
    return d;
}

// Maps a short key to a CSS colour. An unlisted key gives mid grey instead of failing, so a
// mistyped key shows up as a grey area in the picture.
std::string colour(const std::string& c) {
    static const std::map<std::string, std::string> m = {
        {"r", "#d52b1e"},  {"w", "#ffffff"}, {"b", "#0039a6"},  {"nb", "#012169"},
        {"lb", "#75aadb"}, {"g", "#009246"}, {"dg", "#006a4e"}, {"y", "#fcd116"},
        {"k", "#111111"},  {"o", "#ff8200"}, {"m", "#8d1b3d"}};
    auto it = m.find(c);
    return it == m.end() ? "#888888" : it->second;
}

// Drawing units, equal to the 72x48 size passed to document and pack.svg. The uk branch also has
// coordinates written out for this size, so a change here must reach those too.
constexpr double W = 72, H = 48;

// Splits the canvas into equal bands, one per entry; an empty list draws nothing.
std::string stripes(const std::vector<std::string>& cols, bool horizontal, double x0 = 0) {
    std::string s;
    double n = static_cast<double>(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        // The extra 0.5 runs each band under the next one, which is painted later, so no seam
        // shows between them. Three horizontal stripes start at 0, 16 and 32 and are 16.5 high;
        // the last one's excess falls outside the canvas.
        if (horizontal)
            s += rect(x0, H * i / n, W - x0, H / n + 0.5, 0, colour(cols[i]));
        else
            s += rect(W * i / n, 0, W / n + 0.5, H, 0, colour(cols[i]));
    }
    return s;
}

// Here c is a key for colour, not a CSS value.
std::string star(double cx, double cy, double r, const std::string& c) {
    return polygon(regular(cx, cy, r, 5, 0, r * 0.4), colour(c));
}

// Turns one description into SVG shapes without the document around them, which flag adds. Later
// shapes cover earlier ones, so the order of the additions matters in each branch. Colours are
// read by position with no check on their number, so a description must list as many as its kind
// uses. An unknown kind gives an empty body.
std::string draw(const std::string& desc) {
    std::istringstream in(desc);
    std::string kind;
    in >> kind;
    std::vector<std::string> c;
    for (std::string t; in >> t;) c.push_back(t);
    // Takes the mark's colour off the end of c, so it must run before stripes(c) or the mark would
    // become one more stripe. For "hd o w g b" it returns b and leaves o, w, g as the stripes.
    auto last = [&] {
        std::string l = c.back();
        c.pop_back();
        return l;
    };
    std::string s;
    if (kind == "h" || kind == "v") {
        s = stripes(c, kind == "h");
    } else if (kind == "hd" || kind == "vd" || kind == "hs") {
        std::string mark = last();
        // Only vd has vertical stripes; hd and hs both run horizontally.
        s = stripes(c, kind != "vd");
        s += kind == "hs" ? star(W / 2, H / 2, H * 0.2, mark) : circle(W / 2, H / 2, H * 0.14, colour(mark));
    } else if (kind == "t") {
        std::string tri = last();
        s = stripes(c, true) + polygon({{0, 0}, {W * 0.45, H / 2}, {0, H}}, colour(tri));
    } else if (kind == "hb") {
        std::string band = last();
        s = stripes(c, true) + rect(0, 0, W * 0.3, H, 0, colour(band));
    } else if (kind == "n") {
        s = rect(0, 0, W, H, 0, colour(c[0]));
        // Both bars are 12 units thick: the upright starts at x 20.16, left of centre, and the
        // level one at y 18, which centres it.
        s += rect(W * 0.28, 0, H * 0.25, H, 0, colour(c[1])) +
             rect(0, H * 0.375, W, H * 0.25, 0, colour(c[1]));
        // The inner cross is 6.24 thick and inset by 2.88, so the second colour stays visible as
        // an equal border on both sides.
        if (c.size() > 2)
            s += rect(W * 0.28 + H * 0.06, 0, H * 0.13, H, 0, colour(c[2])) +
                 rect(0, H * 0.435, W, H * 0.13, 0, colour(c[2]));
    } else if (kind == "c") {
        s = rect(0, 0, W, H, 0, colour(c[0]));
        double t = kind == "c" && c[0] == "w" ? H * 0.2 : H * 0.18;
        double len = c[0] == "w" ? W : H * 0.66;  // a full-width cross on white, a short one on red
        // On a white field the arms reach the edges; on any other field both are 31.68 long, which
        // makes a square cross clear of the border.
        double hl = c[0] == "w" ? H : H * 0.66;
        s += rect(W / 2 - t / 2, H / 2 - hl / 2, t, hl, 0, colour(c[1])) +
             rect(W / 2 - len / 2, H / 2 - t / 2, len, t, 0, colour(c[1]));
    } else if (kind == "d") {
        // The field key dg also moves the disc left, from x 36 to 32.4, so any other disc flag
        // given that key would be shifted as well.
        s = rect(0, 0, W, H, 0, colour(c[0])) +
            circle(c[0] == "dg" ? W * 0.45 : W / 2, H / 2, H * 0.3, colour(c[1]));
    } else if (kind == "s") {
        s = rect(0, 0, W, H, 0, colour(c[0])) + star(W / 2, H / 2 + 1, H * 0.3, c[1]);
    } else if (kind == "k") {
        s = rect(0, 0, W, H, 0, colour(c[0])) + star(W * 0.17, H * 0.26, H * 0.15, c[1]);
        // The four small stars alternate between two x positions, 23.76 and 26.76, while stepping
        // down from y 4.8 to 19.2.
        for (int i = 0; i < 4; ++i) s += star(W * 0.33 + (i % 2) * 3, H * (0.1 + i * 0.1), H * 0.05, c[1]);
    } else if (kind == "cr") {
        // The crescent is a disc partly covered by a smaller one in the field colour. The first
        // spans x 16.8 to 40.8 and the second 22.8 to 42, so a shape 6 units thick remains on the
        // left, open to the right. The star must come after the covering disc.
        s = rect(0, 0, W, H, 0, colour(c[0])) + circle(W * 0.4, H / 2, H * 0.25, colour(c[1])) +
            circle(W * 0.45, H / 2, H * 0.2, colour(c[0])) +
            polygon(regular(W * 0.6, H / 2, H * 0.1, 5, -18, H * 0.04), colour(c[1]));
    } else if (kind == "x") {
        s = rect(0, 0, W, H, 0, colour(c[0]));
        // The side triangles are black whatever the description says; the field colour remains at
        // top and bottom, and the saltire then covers the joins.
        s += polygon({{0, 0}, {W / 2, H / 2}, {0, H}}, colour("k")) +
             polygon({{W, 0}, {W / 2, H / 2}, {W, H}}, colour("k"));
        s += path("M0,0 L" + num(W) + "," + num(H) + " M" + num(W) + ",0 L0," + num(H), "none",
                  "stroke=\"" + colour(c[1]) + "\" stroke-width=\"7\"");
    } else if (kind == "rh") {
        s = rect(0, 0, W, H, 0, colour(c[0])) +
            polygon({{W / 2, 5}, {W - 6, H / 2}, {W / 2, H - 5}, {6, H / 2}}, colour(c[1])) +
            circle(W / 2, H / 2, H * 0.22, colour(c[2]));
    } else if (kind == "uk") {
        s = rect(0, 0, W, H, 0, colour("nb"));
        // White goes down before red in both crosses, leaving 3 units of white on each side of the
        // red. The upright cross follows the diagonals so that it hides their meeting point.
        s += path("M0,0 L72,48 M72,0 L0,48", "none", "stroke=\"#fff\" stroke-width=\"9\"");
        s += path("M0,0 L72,48 M72,0 L0,48", "none", "stroke=\"" + colour("r") + "\" stroke-width=\"3\"");
        s += rect(28, 0, 16, 48, 0, "#fff") + rect(0, 16, 72, 16, 0, "#fff");
        s += rect(31, 0, 10, 48, 0, colour("r")) + rect(0, 19, 72, 10, 0, colour("r"));
    } else if (kind == "us") {
        for (int i = 0; i < 13; ++i) s += rect(0, H * i / 13, W, H / 13 + 0.3, 0, i % 2 ? "#fff" : "#b22234");
        // The canton is seven stripes high, so its lower edge falls on a stripe boundary.
        s += rect(0, 0, W * 0.42, H * 7 / 13, 0, "#3c3b6e");
        // A simplified grid of 20 dots, whose centres end at x 27.5 and y 22.1, inside the 30.24
        // by 25.8 canton.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) s += circle(3.5 + x * 6, 3.5 + y * 6.2, 1.3, "#fff");
    } else if (kind == "eu") {
        s = rect(0, 0, W, H, 0, "#003399");
        // Twelve stars, 30 degrees apart on a circle of radius 15; each is drawn with the same
        // rotation, so they don't turn with the circle.
        for (int i = 0; i < 12; ++i)
            s += polygon(regular(W / 2 + 15 * std::cos(i * M_PI / 6), H / 2 + 15 * std::sin(i * M_PI / 6), 3,
                                 5, 0, 1.2),
                         "#ffcc00");
    }
    return s;
}

std::string badge(const std::string& code) {
    // A neutral badge: the code on a slate plate, for flags too detailed to draw at 54x36.
    return rect(0, 0, W, H, 0, "#5b6b8c") +
           rect(3, 3, W - 6, H - 6, 6, "none", "stroke=\"#fff\" stroke-opacity=\"0.6\" stroke-width=\"2\"") +
           label(code, W / 2, H / 2, 24, "#fff");
}

// The outline is added after the body so nothing covers it. Its path lies half a unit inside the
// canvas, so the full one-unit stroke fits.
std::string flag(const std::string& body) {
    // A thin dark edge so white flags still show on the white cell.
    return document(72, 48, "",
                    body + rect(0.5, 0.5, W - 1, H - 1, 0, "none",
                                "stroke=\"#333\" stroke-opacity=\"0.5\" stroke-width=\"1\""));
}

}  // namespace

void addFlags(Pack& pack) {
    std::istringstream in(kCodes);
    const auto& known = descriptions();
    for (std::string code; in >> code;) {
        std::string lower = code;
        // tolower needs a value in the unsigned char range, hence the inner cast.
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The lookup uses the code as listed, because the map's keys are upper case; only the file
        // name is lower case. AD is written to country_ad.png.
        auto it = known.find(code);
        pack.svg("Images/Flag/country_" + lower + ".png", 72, 48,
                 flag(it == known.end() ? badge(code) : draw(it->second)));
    }
    // Written outside the loop because it belongs to no code, but framed by flag like the others.
    pack.svg("Images/Flag/country_unknown.png", 72, 48,
             flag(rect(0, 0, W, H, 0, "#9aa3b5") + label("?", W / 2, H / 2, 32, "#fff")));
}

}  // namespace gen
