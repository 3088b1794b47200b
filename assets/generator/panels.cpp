// ---------------------------------------------------------------------------------------------
// Panels, bars, cells, icons, title images and the other single pictures of the screens.
// Sizes follow the positions the screens place on each picture (the reason is next to each).
// ---------------------------------------------------------------------------------------------
#include <cmath>
#include <sstream>

#include "Asset.h"
#include "Palette.h"

namespace gen {

namespace {

// A rounded panel with an edge and a soft inner highlight.
std::string panelBody(double w, double h, Rgb face, Rgb edge, double radius = 28, double border = 6) {
    std::string s =
        rect(border / 2, border / 2 + 4, w - border, h - border - 4, radius, "#000", "opacity=\"0.3\"");
    s += rect(border / 2, border / 2, w - border, h - border - 4, radius, css(face),
              "stroke=\"" + css(edge) + "\" stroke-width=\"" + num(border) + "\"");
    // The highlight fades out downwards: a hard lower edge would run through the text on the panel.
    s += "<defs><linearGradient id=\"panelGloss\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" "
         "stop-color=\"#fff\" stop-opacity=\"0.3\"/><stop offset=\"1\" stop-color=\"#fff\" "
         "stop-opacity=\"0\"/>"
         "</linearGradient></defs>\n";
    s += rect(border * 2, border * 2, w - border * 4, (h - border * 4) * 0.35, radius * 0.7,
              "url(#panelGloss)");
    return s;
}

std::string panel(int w, int h, Rgb face = ui::panel, Rgb edge = ui::panelEdge, double radius = 28) {
    return document(w, h, "", panelBody(w, h, face, edge, radius));
}

// Word-wrapped lines centred on x, starting with the first line's middle at y.
std::string paragraph(const std::string& text, double x, double y, double width, double size,
                      const std::string& fill, int weight = 900) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string word, line;
    double perChar = size * (weight == 900 ? 0.58 : 0.52);
    while (in >> word) {
        std::string next = line.empty() ? word : line + " " + word;
        if (next.size() * perChar > width && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else {
            line = next;
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i)
        s += label(lines[i], x, y + i * size * 1.25, size, fill, weight);
    return s;
}

// A title picture: words in Roboto Black with a dark outline (shown at a fraction of its size).
std::string title(int w, int h, const std::string& words, Rgb c = {255, 255, 255}) {
    double size = std::min(h * 0.7, w / (0.64 * words.size()));
    return document(
        w, h, "",
        label(words, w / 2.0, h / 2.0, size, css(c), 900,
              "stroke=\"#1c204a\" stroke-width=\"" + num(size * 0.12) + "\" paint-order=\"stroke\""));
}

std::string coinStack(int n, bool gold) {
    // Shop pictures 90x76: more coins or gems for a larger pack.
    std::string defs = radial("c", gold ? Rgb{255, 240, 150} : Rgb{190, 230, 255},
                              gold ? ui::gold : Rgb{40, 130, 230}, 0.4, 0.35, 0.7);
    std::string s;
    int count = 2 + n * 2;
    for (int i = 0; i < count; ++i) {
        double x = 22 + (i % 4) * 15 + (i / 4) * 7, y = 56 - (i / 4) * 14 - (i % 2) * 3;
        if (gold) {
            s += "<ellipse cx=\"" + num(x) + "\" cy=\"" + num(y) +
                 "\" rx=\"16\" ry=\"11\" fill=\"url(#c)\" stroke=\"#a06a00\" stroke-width=\"2\"/>\n";
        } else {
            s += polygon({{x, y - 14}, {x + 12, y - 4}, {x, y + 12}, {x - 12, y - 4}}, "url(#c)",
                         "stroke=\"#104a90\" stroke-width=\"2\"");
        }
    }
    return document(90, 76, defs, s);
}

std::string heart(double cx, double cy, double r, const std::string& fill, const std::string& extra = "") {
    return path("M" + num(cx) + "," + num(cy + r * 0.9) + " C" + num(cx - r * 1.6) + "," + num(cy - r * 0.2) +
                    " " + num(cx - r * 0.6) + "," + num(cy - r * 1.2) + " " + num(cx) + "," +
                    num(cy - r * 0.4) + " C" + num(cx + r * 0.6) + "," + num(cy - r * 1.2) + " " +
                    num(cx + r * 1.6) + "," + num(cy - r * 0.2) + " " + num(cx) + "," + num(cy + r * 0.9) +
                    "Z",
                fill, extra);
}

std::string goldCoin(double cx, double cy, double r) {
    return circle(cx, cy, r, css(ui::gold), "stroke=\"#a06a00\" stroke-width=\"" + num(r * 0.14) + "\"") +
           circle(cx, cy, r * 0.62, "none", "stroke=\"#fff3b0\" stroke-width=\"" + num(r * 0.1) + "\"") +
           polygon(regular(cx, cy, r * 0.4, 5, 0, r * 0.17), "#fff3b0");
}

std::string diamond(double cx, double cy, double r) {
    return polygon({{cx - r * 0.9, cy - r * 0.3},
                    {cx - r * 0.45, cy - r * 0.8},
                    {cx + r * 0.45, cy - r * 0.8},
                    {cx + r * 0.9, cy - r * 0.3},
                    {cx, cy + r * 0.9}},
                   "#48b8ff", "stroke=\"#0d4a8a\" stroke-width=\"" + num(r * 0.1) + "\"") +
           polygon({{cx - r * 0.9, cy - r * 0.3}, {cx + r * 0.9, cy - r * 0.3}, {cx, cy + r * 0.9}},
                   "#2a8ae8", "opacity=\"0.7\"") +
           polygon({{cx - r * 0.45, cy - r * 0.8}, {cx, cy - r * 0.3}, {cx - r * 0.9, cy - r * 0.3}},
                   "#c8f0ff", "opacity=\"0.8\"");
}

std::string clock(double cx, double cy, double r) {
    return circle(cx, cy, r, "#fff", "stroke=\"#1c204a\" stroke-width=\"" + num(r * 0.16) + "\"") +
           path("M" + num(cx) + "," + num(cy) + " L" + num(cx) + "," + num(cy - r * 0.6) + " M" + num(cx) +
                    "," + num(cy) + " L" + num(cx + r * 0.45) + "," + num(cy + r * 0.2),
                "none", "stroke=\"#1c204a\" stroke-width=\"" + num(r * 0.14) + "\" stroke-linecap=\"round\"");
}

// A league emblem: a shield whose metal, points and stars rise with the league.
std::string emblem(int league) {
    const Rgb metals[] = {{176, 112, 60}, {180, 186, 196}, {240, 190, 40}, {80, 200, 210}, {170, 90, 240}};
    Rgb m = metals[league - 1];
    std::string defs = linear("m", lighter(m, 0.4), darker(m, 0.2));
    std::string s = path("M40,4 L72,14 L68,48 C64,62 52,72 40,77 C28,72 16,62 12,48 L8,14Z", "url(#m)",
                         "stroke=\"" + css(darker(m, 0.5)) + "\" stroke-width=\"4\"");
    for (int i = 0; i < league; ++i) {
        double x = 40 + (i - (league - 1) / 2.0) * 11;
        s += polygon(regular(x, 30 + (i % 2) * 4, 6.5, 5, 0, 2.8), "#fff",
                     "stroke=\"" + css(darker(m, 0.5)) + "\" stroke-width=\"1\"");
    }
    s += label(std::to_string(league), 40, 55, 20, "#fff", 900,
               "stroke=\"" + css(darker(m, 0.55)) + "\" stroke-width=\"3\" paint-order=\"stroke\"");
    return document(80, 80, defs, s);
}

std::string miniBoard(int w, int h, int cols, int rows, double cell, unsigned seed) {
    // A little board of gems for the sign-in and tutorial pictures.
    std::string defs, s;
    const auto& styles = gemStyles();
    for (size_t i = 0; i < styles.size(); ++i) defs += jewelDefs(styles[i], "j" + std::to_string(i));
    double x0 = (w - cols * cell) / 2, y0 = (h - rows * cell) / 2;
    s += rect(x0 - 8, y0 - 8, cols * cell + 16, rows * cell + 16, 16, "#1c204a", "opacity=\"0.55\"");
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            seed = seed * 1103515245u + 12345u;
            int c = (seed >> 16) % 5;
            if ((x + y) % 4 == 0 && x > 0) c = (c + 1) % 5;
            s += jewel(styles[c], x0 + (x + 0.5) * cell, y0 + (y + 0.5) * cell, cell * 0.94,
                       "j" + std::to_string(c));
        }
    return document(w, h, defs, s);
}

}  // namespace

void addPanels(Pack& pack) {
    const std::string G = "Images/Game/GUI/", S = "Images/Shop/", M = "Images/MainMenu/",
                      L = "Images/Leaderboards/", C = "Images/Common/", R = "Images/RegisterUser/",
                      T = "Images/Tutorial/";
    const Rgb navy = {28, 40, 96}, cream = ui::panel, edge = ui::panelEdge;

    // ---- Game HUD ----
    // Plate under the board: 7x8 cells of 85 px = 595x680, plus a 7-8 px rim.
    pack.svg(
        G + "gemBase.png", 610, 695,
        document(610, 695, "",
                 rect(3, 3, 604, 689, 30, "#0a0e28",
                      "opacity=\"0.55\" stroke=\"#ffffff\" stroke-opacity=\"0.35\" stroke-width=\"4\"")));
    // The top and bottom bars: 154 px high (the layout leaves 154 px above and below the board),
    // the full 640 width; their children sit around y 43 to 102.
    pack.svg(G + "bg_top.png", 640, 154,
             document(640, 154, linear("b", hex("#3a4aa8"), hex("#1a2260")),
                      rect(0, 6, 640, 142, 24, "url(#b)", "stroke=\"#8fa4ff\" stroke-width=\"4\"") +
                          rect(16, 14, 608, 40, 18, "#fff", "opacity=\"0.12\"")));
    // Energy bar frame 300x63: the fill starts at its left edge (0, 31.5); the diamond socket at
    // (249, 41) closes the right end. The fill texture 236x40 is cut by the energy percentage.
    pack.svg(G + "magicBar2.png", 300, 63,
             document(300, 63, "",
                      rect(2, 9, 240, 46, 20, "#0a0e28", "stroke=\"#c8d4ff\" stroke-width=\"4\"") +
                          circle(249, 32, 29, "#0a0e28", "stroke=\"#c8d4ff\" stroke-width=\"4\"")));
    pack.svg(
        G + "magicBarPercent.png", 236, 40,
        document(236, 40,
                 "<linearGradient id=\"e\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0\" "
                 "stop-color=\"#20d0ff\"/>"
                 "<stop offset=\"1\" stop-color=\"#c040ff\"/></linearGradient>",
                 rect(2, 2, 232, 36, 18, "url(#e)") + rect(10, 6, 216, 10, 5, "#fff", "opacity=\"0.45\"")));
    // The diamond 60x60 fits the 58 px socket; the result page shows it at 0.6.
    pack.svg(G + "magicBarDiamond.png", 60, 60, document(60, 60, "", diamond(30, 30, 26)));
    // Time plate 200x60: icon at (4, 38) hangs over its left end, the "00:00" label at (108, 29.5).
    pack.svg(
        G + "base_time.png", 200, 60,
        document(200, 60, "", rect(2, 4, 196, 52, 26, "#0a0e28", "stroke=\"#c8d4ff\" stroke-width=\"4\"")));
    pack.svg(G + "gameIcon_time.png", 64, 64, document(64, 64, "", clock(32, 32, 27)));
    // Result rows 500x84: rows 103 px apart at x 292 on the 584-wide panel.
    pack.svg(G + "sprBar.png", 500, 84,
             document(500, 84, "", rect(3, 3, 494, 78, 39, "#fff", "stroke=\"#b8c4e8\" stroke-width=\"4\"")));
    // First-game callout 420x150, anchored at its bottom centre above the free article.
    pack.svg(G + "popupFreePowerup.png", 420, 150,
             document(420, 150, "",
                      path("M20,4 H400 Q416,4 416,20 V106 Q416,122 400,122 H230 L210,146 L190,122 H20 Q4,122 "
                           "4,106 V20 Q4,4 20,4Z",
                           css(ui::gold), "stroke=\"#a06a00\" stroke-width=\"4\"") +
                          label("YOUR FIRST COLOR CHANGE", 210, 46, 24, css(ui::ink)) +
                          label("IS FREE!", 210, 84, 30, css(ui::red))));

    // ---- Shop ----
    // The shop panel 584x720: close button at (500, 667), title at (289, 592) wrapping at 500,
    // articles right-anchored at x 555 from y 502 down to 142, go button at (293, 27).
    pack.svg(S + "shop_bg.png", 584, 720, panel(584, 720, cream, edge, 36));
    // Powerup icons 100x100: four on the bottom bar 170 px apart, badge at their corner (102, 102).
    {
        const auto& names = powerupNames();
        const GemStyle* looks[] = {&gemStyles()[1], &gemStyles()[4], &gemStyles()[0], &gemStyles()[3]};
        for (size_t k = 0; k < names.size(); ++k) {
            std::string body =
                circle(50, 50, 47, css(darker(looks[k]->base, 0.35)), "stroke=\"#fff\" stroke-width=\"4\"");
            Pack tmp;
            // Reuse the powerup gem drawing: the kind's jewel with its emblem.
            body += "<g transform=\"translate(10 10)\">";
            body += jewel(*looks[k], 40, 40, 80, "j");
            body += "</g>";
            std::string emb;
            if (names[k] == "bomb")
                emb = circle(50, 54, 16, "#1c204a") + circle(46, 50, 4, "#fff") +
                      polygon(regular(64, 36, 7, 5, 0, 3), "#ffd23a");
            else if (names[k] == "color")
                for (int i = 0; i < 5; ++i)
                    emb +=
                        circle(50 + 14 * std::cos(i * 1.2566 - 1.57), 51 + 14 * std::sin(i * 1.2566 - 1.57),
                               7, css(gemStyles()[i].base), "stroke=\"#fff\" stroke-width=\"2\"");
            else if (names[k] == "blackHole")
                emb = circle(50, 51, 18, "#1c204a", "stroke=\"#fff\" stroke-width=\"3\"") +
                      circle(50, 51, 8, "#000", "stroke=\"#c8a0ff\" stroke-width=\"3\"");
            else
                for (int i = 0; i < 4; ++i)
                    emb += rect(38 + (i % 2) * 13, 39 + (i / 2) * 13, 11, 11, 2, i == 3 ? "#ffd23a" : "#fff",
                                "stroke=\"#1c204a\" stroke-width=\"2\"");
            pack.svg(S + names[k] + "_active.png", 100, 100,
                     document(100, 100, jewelDefs(*looks[k], "j"), body + emb));
        }
    }
    // Count badge 28x28: holds a size-20 number. No larger: on the bottom bar the last icon sits at
    // x 575 and its badge at (102, 102) on the icon, so the badge's right edge lands at 641.
    pack.svg(
        S + "sprBadge.png", 28, 28,
        document(28, 28, "", circle(14, 14, 12.5, css(ui::red), "stroke=\"#fff\" stroke-width=\"2.5\"")));
    // Title icons of the gold, gem and life shops beside the title (375, 96) / (329, 108).
    pack.svg(S + "icon_add_gold.png", 120, 120,
             document(120, 120, "",
                      goldCoin(48, 66, 36) + goldCoin(76, 48, 32) + label("+", 100, 98, 40, css(ui::green))));
    pack.svg(S + "icon_add_coins.png", 120, 120,
             document(120, 120, "",
                      diamond(50, 64, 40) + diamond(84, 44, 26) + label("+", 100, 98, 40, css(ui::green))));
    pack.svg(S + "panda_hearts.png", 150, 130,
             document(150, 130, "",
                      heart(75, 72, 44, css(ui::red), "stroke=\"#fff\" stroke-width=\"4\"") +
                          heart(30, 40, 20, "#ff7aa0", "stroke=\"#fff\" stroke-width=\"3\"") +
                          heart(122, 36, 18, "#ff7aa0", "stroke=\"#fff\" stroke-width=\"3\"")));
    // Article plates: right-anchored at x 555, so 500 wide spans x 55..555; powerup rows 110 px
    // apart (90 high), gold and gem rows 95 apart (86 high).
    pack.svg(S + "bg_item_brown.png", 500, 90, panel(500, 90, {150, 96, 52}, {96, 56, 24}, 22));
    pack.svg(S + "bg_item_gem.png", 500, 86, panel(500, 86, {52, 110, 190}, {24, 60, 120}, 22));
    // Currency marks 36x36 next to a size-30 price.
    pack.svg(S + "icon_coin.png", 36, 36, document(36, 36, "", diamond(18, 18, 16)));
    pack.svg(S + "icon_gold.png", 36, 36, document(36, 36, "", goldCoin(18, 18, 16)));
    for (int i = 1; i <= 4; ++i) {
        pack.svg(S + "gold" + std::to_string(i) + ".png", 90, 76, coinStack(i, true));
        pack.svg(S + "coin" + std::to_string(i) + ".png", 90, 76, coinStack(i, false));
    }
    // "Popular" ribbon 70x70 at the article's left end (10, 41).
    pack.svg(
        S + "sprPopular.png", 70, 70,
        document(70, 70, "",
                 polygon(regular(35, 35, 33, 12, 0, 27), css(ui::red), "stroke=\"#fff\" stroke-width=\"2\"") +
                     label("BEST", 35, 29, 15, "#fff") + label("BUY", 35, 45, 15, "#fff")));

    // ---- Main menu ----
    // The game's logo 520x220: at design y 210 / 270, above the profile panel.
    {
        std::string defs = linear("l", hex("#fff6c0"), hex("#ffb000"));
        const auto& st = gemStyles();
        for (size_t i = 0; i < st.size(); ++i) defs += jewelDefs(st[i], "j" + std::to_string(i));
        std::string s = label("LUSTRAX", 260, 100, 112, "url(#l)", 900,
                              "stroke=\"#3a1a60\" stroke-width=\"10\" paint-order=\"stroke\"");
        for (size_t i = 0; i < st.size(); ++i)
            s += jewel(st[i], 100 + i * 80.0, 185, 44, "j" + std::to_string(i));
        pack.svg(M + "sprLogo.png", 520, 220, document(520, 220, defs, s));
    }
    // Profile panel 600x270: photo frame at (116, 163), star at (246, 164), the xp bar frame at
    // (420, 162) reaching x 570, the switch button at (225, 109) anchored top-left.
    pack.svg(M + "sprProfileView.png", 600, 270, panel(600, 270, {240, 246, 255}, {90, 120, 200}, 30));
    // Photo ring 160x160 around the 145 px photo; the mask and placeholder are 145x145.
    pack.svg(M + "sprFrame.png", 160, 160,
             document(160, 160, "",
                      circle(80, 80, 75, "none", "stroke=\"#ffd23a\" stroke-width=\"8\"") +
                          circle(80, 80, 79, "none", "stroke=\"#a06a00\" stroke-width=\"2\"")));
    pack.svg(M + "sprMask.png", 145, 145, document(145, 145, "", circle(72.5, 72.5, 72, "#fff")));
    pack.svg(M + "placeholder.png", 145, 145,
             document(145, 145, linear("p", hex("#9fb4d8"), hex("#5a74a8")),
                      rect(0, 0, 145, 145, 0, "url(#p)") + circle(72.5, 56, 28, "#e8eef8") +
                          path("M20,145 C24,100 50,92 72.5,92 C95,92 121,100 125,145Z", "#e8eef8")));
    pack.svg(M + "sprStar.png", 60, 60,
             document(60, 60, "",
                      polygon(regular(30, 32, 28, 5, 0, 12), css(ui::gold),
                              "stroke=\"#a06a00\" stroke-width=\"3\"")));
    // Xp bar: frame 300x29 holding the 300x29 fill (cut by percent) and a 14x29 end cap.
    pack.svg(
        M + "sprProgressBarFrame.png", 300, 29,
        document(300, 29, "", rect(1, 1, 298, 27, 13, "#dfe6f5", "stroke=\"#5a74a8\" stroke-width=\"2\"")));
    pack.svg(
        M + "sprProgressBar.png", 300, 29,
        document(300, 29, linear("x", hex("#9ff070"), hex("#3aa020")), rect(2, 3, 296, 23, 11, "url(#x)")));
    pack.svg(M + "sprProgressBarEnd.png", 14, 29,
             document(14, 29, "", rect(1, 2, 12, 25, 6, "#fff", "stroke=\"#3aa020\" stroke-width=\"2\"")));
    // League panel 600x120 with the emblem at (45, 47); emblems 80x80 for leagues 1 to 5.
    pack.svg(M + "sprAssignView.png", 600, 120, panel(600, 120, {240, 246, 255}, {90, 120, 200}, 26));
    for (int l = 1; l <= 5; ++l) pack.svg(M + "sprAssign" + std::to_string(l) + ".png", 80, 80, emblem(l));
    // Glory rays 420x420 turning behind the top-left corner.
    {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += "<polygon points=\"210,210 196,0 224,0\" fill=\"#fff8c0\" opacity=\"0.28\" "
                 "transform=\"rotate(" +
                 num(i * 22.5) + " 210 210)\"/>\n";
        pack.svg(M + "sprGlorry.png", 420, 420, document(420, 420, "", s));
    }
    // Status bar 200x60: icon at (18, 64) over its top-left, amount at (103, 38), "+" at (188, 18.5).
    pack.svg(M + "sprGameDataView.png", 200, 60,
             document(200, 60, "",
                      rect(2, 6, 196, 48, 24, "#0a0e28",
                           "opacity=\"0.8\" stroke=\"#c8d4ff\" stroke-width=\"3\"")));
    pack.svg(M + "iconGold.png", 56, 56, document(56, 56, "", goldCoin(28, 28, 25)));
    pack.svg(M + "iconDiamond.png", 56, 56, document(56, 56, "", diamond(28, 28, 26)));
    pack.svg(M + "iconLife.png", 56, 56,
             document(56, 56, "", heart(28, 30, 20, css(ui::red), "stroke=\"#fff\" stroke-width=\"3\"")));
    // The life that flies off the shop's go button, 80x80 with its "-1" at (40, 40).
    pack.svg(M + "iconLife2.png", 80, 80,
             document(80, 80, "", heart(40, 44, 30, css(ui::red), "stroke=\"#fff\" stroke-width=\"4\"")));
    // Tagline editor titles, shown at 0.5 on the 575-wide dialog: drawn at twice their size.
    pack.svg(M + "lblSetTagline.png", 800, 90, title(800, 90, "SET YOUR TAGLINE", {255, 210, 60}));
    pack.svg(M + "lblTaglineDescription.png", 900, 200,
             document(900, 200, "",
                      paragraph("A short line that every player sees beside your name. Keep it friendly: 20 "
                                "characters at most.",
                                450, 50, 860, 44, css(ui::ink))));

    // ---- Leaderboards and friends ----
    // Leaderboard row 640x130: children from x 70 to 552, y 22.5 to 92, centred on (320, 65).
    auto cell = [&](Rgb face, Rgb border, double opacity) {
        return document(
            640, 130, "",
            rect(6, 5, 628, 120, 22, css(face),
                 "opacity=\"" + num(opacity) + "\" stroke=\"" + css(border) + "\" stroke-width=\"4\""));
    };
    pack.svg(L + "sprCell1.png", 640, 130, cell({255, 255, 255}, {170, 186, 220}, 0.95));
    pack.svg(L + "sprCellMe1.png", 640, 130, cell({255, 236, 150}, {230, 160, 20}, 1.0));
    pack.svg(L + "sprCellClick1.png", 640, 130, cell({160, 220, 255}, {40, 120, 220}, 1.0));
    pack.svg(L + "sprCellFriend1.png", 640, 130, cell({200, 245, 190}, {70, 180, 60}, 1.0));
    // Tagline-ban row 640x60 centred on (320, 30).
    pack.svg(
        L + "sprCell2.png", 640, 60,
        document(640, 60, "",
                 rect(6, 3, 628, 54, 18, "#fff", "opacity=\"0.95\" stroke=\"#aabadc\" stroke-width=\"3\"")));
    pack.svg(
        L + "sprCellClick2.png", 640, 60,
        document(640, 60, "", rect(6, 3, 628, 54, 18, "#a0dcff", "stroke=\"#2878dc\" stroke-width=\"3\"")));
    // Rank ribbon 60x30 under the photo at (70, 22.5), its number at (30, 15).
    pack.svg(
        L + "sprOrder.png", 60, 30,
        document(60, 30, "", rect(2, 2, 56, 26, 13, css(ui::gold), "stroke=\"#a06a00\" stroke-width=\"3\"")));
    // List backdrops: result page (stretched at design y 580) and friends pages around the
    // 584x840 scroll view at design y 663.
    pack.svg(L + "sprLeaderboardpopup_small.png", 600, 800,
             panel(600, 800, {236, 242, 255}, {90, 120, 200}, 34));
    pack.svg(L + "sprLeaderboardpopup.png", 600, 880, panel(600, 880, {236, 242, 255}, {90, 120, 200}, 34));
    // Popup titles drawn at twice (0.5) or 1.67 times (0.6) the size they are shown at.
    pack.svg(L + "lblOptions.png", 520, 80, title(520, 80, "OPTIONS", {255, 210, 60}));
    pack.svg(L + "lblReportPlayername.png", 800, 80, title(800, 80, "REPORT PLAYER NAME", {255, 120, 80}));
    pack.svg(L + "lblReportTagline.png", 800, 80, title(800, 80, "REPORT TAGLINE", {255, 120, 80}));
    pack.svg(L + "lblReport.png", 900, 200,
             document(900, 200, "",
                      paragraph("Report this to the moderators? Reports are checked by a person; false "
                                "reports count against you.",
                                450, 50, 860, 44, css(ui::ink))));
    pack.svg(L + "lblAddFriend.png", 600, 80, title(600, 80, "ADD FRIEND", {255, 210, 60}));
    pack.svg(L + "lblManageFriendsList.png", 800, 80, title(800, 80, "MANAGE FRIENDS", {255, 210, 60}));
    pack.svg(L + "lblModifyBannedTaglines.png", 800, 80, title(800, 80, "BANNED TAGLINES", {255, 210, 60}));

    // ---- Common ----
    // Small photo ring 90x90 around the 80x80 cell photo; its mask 80x80.
    pack.svg(C + "sprFrame.png", 90, 90,
             document(90, 90, "", circle(45, 45, 42, "none", "stroke=\"#2878dc\" stroke-width=\"5\"")));
    pack.svg(C + "sprMask.png", 80, 80, document(80, 80, "", circle(40, 40, 39.5, "#fff")));
    // Dialog 575x640: its content spans x 53..500 and y 98..492, the settings close at (500, 580).
    pack.svg(C + "sprDialog.png", 575, 640, panel(575, 640, cream, edge, 36));
    // Alert 564x440: text wraps at 456 around (282, 276), buttons at y 139.
    pack.svg(C + "sprAlert.png", 564, 440, panel(564, 440, cream, edge, 32));
    // Navigation bar 640x158: buttons and logo centred at bar height 79.
    pack.svg(C + "sprNavigate.png", 640, 158,
             document(640, 158, linear("n", hex("#3a4aa8"), hex("#1a2260")),
                      rect(0, 0, 640, 154, 0, "url(#n)") + rect(0, 150, 640, 8, 0, "#8fa4ff")));
    // Small logo 200x70 at (178, 79) between the back button and the action buttons.
    pack.svg(C + "sprSmallLogo.png", 200, 70,
             document(200, 70, linear("l", hex("#fff6c0"), hex("#ffb000")),
                      label("LUSTRAX", 100, 35, 44, "url(#l)", 900,
                            "stroke=\"#3a1a60\" stroke-width=\"5\" paint-order=\"stroke\"")));

    // ---- Sign-in ----
    // Drawn at twice the shown size (scale W/1280): 1200x200 shows as 600x100. Three lines of 44 px
    // (55 px apart) fit its height.
    pack.svg(R + "sprDescription1.png", 1200, 200,
             document(1200, 200, "",
                      paragraph("Same board. Same moment. Everyone. A new game every two minutes - crush the "
                                "most gems and top the instant leaderboard!",
                                600, 44, 1140, 44, "#fff")));
    // A sample board 560x260 at design y 558 between the description and the agreement.
    pack.svg(R + "sprGame.png", 560, 260, miniBoard(560, 260, 8, 4, 56, 7));
    // Agreement panel 1200x170 at 2x: links at (698, 106) and (531, 32), tick at (957, 110), in the
    // panel's pixels counted from its bottom edge, so the texts before them sit at 170 - y here.
    pack.svg(
        R + "sprAgree.png", 1200, 170,
        document(1200, 170, "",
                 rect(4, 4, 1192, 162, 40, "#000", "opacity=\"0.35\"") +
                     label("I agree to the", 370, 64, 44, "#fff") + label("and the", 300, 138, 40, "#fff")));
    // Separator under a text field, 480x6 (the field's touch area is 470 wide).
    pack.svg(R + "sprSeparate.png", 480, 6, document(480, 6, "", rect(0, 1, 480, 4, 2, "#7a8ab8")));

    // ---- Statistics ----
    // Graph frame 600x520: the plot spans x 50..547 and y 80..473.
    pack.svg("Images/Statistic/sprGraphFrame.png", 600, 520,
             document(600, 520, "",
                      rect(3, 3, 594, 514, 26, "#0a0e28",
                           "opacity=\"0.75\" stroke=\"#c8d4ff\" stroke-width=\"4\"") +
                          rect(50, 47, 497, 373, 0, "none",
                               "stroke=\"#fff\" stroke-opacity=\"0.2\" stroke-width=\"2\"")));
    // Legend marker 40x20; the line piece 16x8 is stretched to each segment; the dot 16x16.
    pack.svg("Images/Statistic/sprNotify.png", 40, 20, document(40, 20, "", rect(2, 6, 36, 8, 4, "#fff")));
    pack.svg("Images/Statistic/sprLineItem.png", 16, 8, document(16, 8, "", rect(0, 0, 16, 8, 0, "#fff")));
    pack.svg("Images/Statistic/sprCircleItem.png", 16, 16, document(16, 16, "", circle(8, 8, 7.5, "#fff")));

    // ---- Tabs ----
    // Header 640x250 at the top: the navigation bar's 158 px plus a tab row; titles at y 60 and
    // indicators at y 20 from its bottom. Indicator 180x8 under a third of the width.
    pack.svg("Images/Tab/sprTabHeadView.png", 640, 250,
             document(640, 250, linear("h", hex("#2a3890"), hex("#141c50")),
                      rect(0, 0, 640, 250, 0, "url(#h)") + rect(0, 246, 640, 4, 0, "#8fa4ff")));
    pack.svg("Images/Tab/sprTabIndicator.png", 180, 8,
             document(180, 8, "", rect(0, 0, 180, 8, 4, css(ui::gold))));

    // ---- Loading and the maker's logo ----
    // Loading frame 500x40 at design (320, 1068); the bar 500x40 is cut by percent from the left.
    pack.svg("Images/Loading/sprLoadingView.png", 500, 40,
             document(500, 40, "", rect(2, 2, 496, 36, 18, "#0a0e28", "stroke=\"#fff\" stroke-width=\"3\"")));
    pack.svg(
        "Images/Loading/sprLoadingBar.png", 500, 40,
        document(500, 40, linear("b", hex("#ffe070"), hex("#ff9a00")), rect(6, 7, 488, 26, 13, "url(#b)")));
    // Six petal slices 300x300 that all come to rest on (320, 450) and together form a flower;
    // the maker's name 400x90 settles below at (320, 678).
    for (int i = 0; i < 6; ++i) {
        const auto& g = gemStyles()[i % 5];
        Rgb c = i == 5 ? Rgb{255, 150, 40} : g.base;
        std::string petal = "<g transform=\"rotate(" + num(i * 60.0) + " 150 150)\">" +
                            path("M150,150 C118,110 122,40 150,16 C178,40 182,110 150,150Z", css(c),
                                 "stroke=\"#fff\" stroke-width=\"4\"") +
                            "</g>";
        pack.svg("Images/CompanyLogo/vodra_logo_slice_" + std::to_string(i + 1) + ".png", 300, 300,
                 document(300, 300, "", petal));
    }
    pack.svg("Images/CompanyLogo/vodra_name.png", 400, 90, title(400, 90, "VODRA GAMES"));

    // ---- Tutorial ----
    // Description panel 640x340 at design y 803 (stretched), its text image at (320, 170).
    pack.svg(T + "sprDescriptionView.png", 640, 340, panel(640, 340, cream, edge, 34));
    const char* pages[] = {
        "Everybody plays the same board at the same moment. A new game starts every two minutes: watch the "
        "clock!",
        "Touch a group of three or more gems of one colour to crush it. Crush quickly to build a combo.",
        "Powerups help: Bomb, Color Change, Vortex and Grouper. Pick up to three in the shop before a game.",
        "Eleven quick crushes light the fire: five seconds of bonus mode where every gem counts double.",
        "When time is up, the instant leaderboard shows how you did against everyone in your game.",
    };
    // Text images 600x300, inside the 640x340 panel; up to five lines end above the page dots
    // (design y 945, near the panel's lower edge).
    for (int i = 0; i < 5; ++i)
        pack.svg(T + "description" + std::to_string(i + 1) + ".png", 600, 300,
                 document(600, 300, "", paragraph(pages[i], 300, 60, 560, 34, css(ui::ink))));
    pack.svg(T + "sprArrow.png", 120, 80,
             document(120, 80, "",
                      polygon({{4, 28}, {72, 28}, {72, 6}, {116, 40}, {72, 74}, {72, 52}, {4, 52}},
                              css(ui::gold), "stroke=\"#a06a00\" stroke-width=\"4\"")));
    // Clock callouts 220x90 near the top right, where the game's timer plate is.
    auto timeCallout = [&](const std::string& text) {
        return document(220, 90, "",
                        rect(3, 3, 214, 84, 24, css(ui::ink), "stroke=\"#fff\" stroke-width=\"4\"") +
                            clock(44, 45, 26) + label(text, 140, 45, 36, "#fff"));
    };
    pack.svg(T + "sprTime.png", 220, 90, timeCallout("1:23"));
    pack.svg(T + "sprTime1.png", 220, 90, timeCallout("0:45"));
    // Page pictures 560x420 in the upper half (design y 390).
    pack.svg(T + "sprGems.png", 560, 420, miniBoard(560, 420, 7, 5, 76, 3));
    {
        std::string defs, s;
        const auto& st = gemStyles();
        for (size_t i = 0; i < 4; ++i) defs += jewelDefs(st[i], "j" + std::to_string(i));
        const char* names[] = {"BOMB", "COLOR CHANGE", "VORTEX", "GROUPER"};
        for (int k = 0; k < 4; ++k) {
            double x = 140 + (k % 2) * 280, y = 110 + (k / 2) * 200;
            s += jewel(st[k], x, y, 120, "j" + std::to_string(k)) +
                 powerupEmblem(powerupNames()[k], x, y + 2, 32);
            s += label(names[k], x, y + 86, 28, "#fff", 900,
                       "stroke=\"#1c204a\" stroke-width=\"5\" paint-order=\"stroke\"");
        }
        pack.svg(T + "sprPowerups.png", 560, 420, document(560, 420, defs, s));
    }
    {
        // Many players, one board: phones around a shared clock.
        std::string s;
        for (int i = 0; i < 5; ++i) {
            double a = -M_PI / 2 + i * 2 * M_PI / 5, x = 280 + std::cos(a) * 170, y = 215 + std::sin(a) * 150;
            s += rect(x - 34, y - 56, 68, 112, 12, "#1c204a", "stroke=\"#fff\" stroke-width=\"4\"") +
                 rect(x - 26, y - 44, 52, 80, 4, css(gemStyles()[i].base));
        }
        s += clock(280, 215, 56);
        pack.svg(T + "sprGames.png", 560, 420, document(560, 420, "", s));
    }
    {
        // Leaderboard sample 600x520 (fit to the width, design y 350).
        std::string s = rect(4, 4, 592, 512, 30, "#ecf2ff", "stroke=\"#5a78c8\" stroke-width=\"6\"");
        const char* who[] = {"Mira", "Jonas", "You", "Aiko", "Pavel"};
        for (int i = 0; i < 5; ++i) {
            double y = 30 + i * 96;
            s += rect(24, y, 552, 84, 18, i == 2 ? "#ffec96" : "#fff",
                      "stroke=\"#aabadc\" stroke-width=\"3\"");
            s += circle(74, y + 42, 30, "#9fb4d8") + label(std::to_string(i + 1), 74, y + 42, 28, "#fff");
            s += label(who[i], 190, y + 42, 32, "#006ad3");
            s += label(std::to_string(5200 - i * 730), 500, y + 42, 32, "#90c31b");
        }
        pack.svg(T + "sprLeaderboardSample.png", 600, 520, document(600, 520, "", s));
    }
    // Slider dots 24x24, 40 design pixels apart, on the cream panel: the others a muted ink.
    pack.svg(T + "sprSliderOn.png", 24, 24,
             document(24, 24, "", circle(12, 12, 10, css(ui::gold), "stroke=\"#fff\" stroke-width=\"2\"")));
    pack.svg(T + "sprSliderOff.png", 24, 24,
             document(24, 24, "", circle(12, 12, 8, css(ui::ink), "opacity=\"0.3\"")));

    // ---- Spinner, digits, particle ----
    // Spinner 96x96 at the screen centre: twelve spokes fading round.
    {
        std::string s;
        for (int i = 0; i < 12; ++i)
            s += "<rect x=\"44\" y=\"6\" width=\"8\" height=\"26\" rx=\"4\" fill=\"#fff\" opacity=\"" +
                 num(0.15 + 0.85 * i / 11.0) + "\" transform=\"rotate(" + num(i * 30.0) + " 48 48)\"/>\n";
        pack.svg("ActivityIndicator/ActivityIndicatorWhite.png", 96, 96, document(96, 96, "", s));
    }
    // Digit font: cells 50x75 from "0"; ten digits and ":" make 550x75.
    {
        std::string s;
        const char* glyphs = "0123456789:";
        for (int i = 0; i < 11; ++i)
            s += label(std::string(1, glyphs[i]), 25 + i * 50, 37.5, 64, "#fff", 900,
                       "stroke=\"#1c204a\" stroke-width=\"6\" paint-order=\"stroke\"");
        pack.svg("number.png", 550, 75, document(550, 75, "", s));
    }
    // Particle 32x32: a soft white dot tinted by the emitter's colours.
    pack.svg("Images/Particle/particle.png", 32, 32,
             document(32, 32, glow("p", {255, 255, 255}, 1.0), circle(16, 16, 16, "url(#p)")));
    (void)navy;
}

}  // namespace gen
