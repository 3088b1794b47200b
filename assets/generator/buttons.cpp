// ---------------------------------------------------------------------------------------------
// Buttons and toggles. Every button is made three times: "<name>.png" (the single-image form the
// screens use; the engine tints it darker when pressed) and "btn_<name>_normal.png" /
// "btn_<name>_pressed.png" (the two-image form). Toggles give "btn_<name>on.png",
// "btn_<name>off.png" and their _normal/_pressed pairs. Words are drawn in Roboto Black.
// ---------------------------------------------------------------------------------------------
#include <cmath>

#include "Asset.h"
#include "Palette.h"

namespace gen {

namespace {

enum class Look { Pill, Round, Link };

struct Button {
    const char* name;  // folder/name without ".png"
    int w, h;
    const char* words;
    Rgb colour;
    Look look;
    const char* why;  // the reason for the size
};

// Font size that fits `words` in a box w wide and h high (Roboto Black capitals are about
// 0.64 em wide on average).
double fit(const std::string& words, double w, double h) {
    double byWidth = w / (0.64 * std::max<size_t>(words.size(), 1));
    return std::min(h, byWidth);
}

std::string icon(const std::string& words, double cx, double cy, double r) {
    // Glyphs for the icon-only round buttons; their word is the glyph's meaning.
    const std::string white = "#fff";
    if (words == "+")
        return rect(cx - r * 0.55, cy - r * 0.14, r * 1.1, r * 0.28, 3, white) +
               rect(cx - r * 0.14, cy - r * 0.55, r * 0.28, r * 1.1, 3, white);
    if (words == "-") return rect(cx - r * 0.55, cy - r * 0.14, r * 1.1, r * 0.28, 3, white);
    if (words == "x")
        return "<g transform=\"rotate(45 " + num(cx) + " " + num(cy) + ")\">" + icon("+", cx, cy, r * 1.1) +
               "</g>";
    if (words == "back")
        return polygon({{cx - r * 0.6, cy},
                        {cx + r * 0.1, cy - r * 0.6},
                        {cx + r * 0.1, cy - r * 0.25},
                        {cx + r * 0.6, cy - r * 0.25},
                        {cx + r * 0.6, cy + r * 0.25},
                        {cx + r * 0.1, cy + r * 0.25},
                        {cx + r * 0.1, cy + r * 0.6}},
                       white);
    if (words == "share")
        return circle(cx - r * 0.45, cy, r * 0.2, white) +
               circle(cx + r * 0.4, cy - r * 0.42, r * 0.2, white) +
               circle(cx + r * 0.4, cy + r * 0.42, r * 0.2, white) +
               path("M" + num(cx - r * 0.45) + "," + num(cy) + " L" + num(cx + r * 0.4) + "," +
                        num(cy - r * 0.42) + " M" + num(cx - r * 0.45) + "," + num(cy) + " L" +
                        num(cx + r * 0.4) + "," + num(cy + r * 0.42),
                    "none", "stroke=\"#fff\" stroke-width=\"" + num(r * 0.12) + "\"");
    if (words == "camera")
        return rect(cx - r * 0.6, cy - r * 0.35, r * 1.2, r * 0.8, r * 0.12, white) +
               rect(cx - r * 0.2, cy - r * 0.5, r * 0.4, r * 0.2, 2, white) +
               circle(cx, cy + r * 0.05, r * 0.25, "#2b5fa8") + circle(cx, cy + r * 0.05, r * 0.13, white);
    if (words == "gear")
        return polygon(regular(cx, cy, r * 0.62, 8, 0, r * 0.46), white) + circle(cx, cy, r * 0.2, "#2b5fa8");
    return "";
}

std::string pill(const Button& b, bool pressed) {
    double w = b.w, h = b.h, r = std::min(h * 0.3, 28.0);
    Rgb c = pressed ? darker(b.colour, 0.25) : b.colour;
    double lift = pressed ? 0 : h * 0.06, pad = 2;
    std::string defs = linear("face", lighter(c, 0.3), c) + linear("gloss", {255, 255, 255}, c);
    std::string s;
    s += rect(pad, pad + h * 0.06, w - 2 * pad, h - 2 * pad - h * 0.06, r,
              css(darker(c, 0.45)));  // the edge below
    s += rect(pad, pad + h * 0.06 - lift, w - 2 * pad, h - 2 * pad - h * 0.06, r, "url(#face)",
              "stroke=\"" + css(darker(c, 0.5)) + "\" stroke-width=\"2\"");
    if (!pressed)
        s += rect(pad + r * 0.5, pad + h * 0.1, w - 2 * pad - r, (h - 2 * pad) * 0.32, r * 0.6, "#fff",
                  "opacity=\"0.25\"");
    double cy = pad + h * 0.06 - lift + (h - 2 * pad - h * 0.06) / 2;
    double size = fit(b.words, w - 2 * r - 8, (h - 2 * pad) * 0.46);
    s += label(b.words, w / 2 + 1, cy + 2, size, "#000", 900, "opacity=\"0.35\"");
    s += label(b.words, w / 2, cy, size, "#fff");
    return document(b.w, b.h, defs, s);
}

std::string round(const Button& b, bool pressed) {
    // A round button with a glyph, and for the main menu's larger ones a word under it.
    double w = b.w, h = b.h, cx = w / 2;
    std::string word = b.words;
    std::string glyph;
    bool captioned = w >= 100;
    Rgb c = pressed ? darker(b.colour, 0.25) : b.colour;
    double r = captioned ? w * 0.36 : w * 0.45, cy = captioned ? r + 4 : h / 2;
    std::string defs = radial("face", lighter(c, 0.4), c, 0.4, 0.3, 0.7);
    std::string s = circle(cx, cy + 3, r, css(darker(c, 0.5)));
    s += circle(cx, cy + (pressed ? 2 : 0), r, "url(#face)", "stroke=\"#fff\" stroke-width=\"3\"");
    double gy = cy + (pressed ? 2 : 0);
    if (captioned) {
        // Main-menu glyphs, by the button's word.
        if (word == "LEADERBOARD") {
            s += path("M" + num(cx - 18) + "," + num(gy - 16) + " h36 v10 a18,18 0 0 1 -36,0Z", "#ffd23a") +
                 rect(cx - 4, gy + 10, 8, 8, 1, "#ffd23a") + rect(cx - 12, gy + 17, 24, 5, 2, "#ffd23a");
        } else if (word == "STATS") {
            for (int i = 0; i < 4; ++i)
                s += rect(cx - 20 + i * 11, gy + 14 - (8 + i * 7), 8, 8 + i * 7, 1, "#fff");
        } else if (word == "FRIENDS") {
            s += circle(cx - 9, gy - 8, 8, "#fff") + circle(cx + 10, gy - 6, 7, "#fff") +
                 path("M" + num(cx - 24) + "," + num(gy + 16) + " a15,12 0 0 1 30,0Z", "#fff") +
                 path("M" + num(cx - 2) + "," + num(gy + 16) + " a12,11 0 0 1 24,0Z", "#fff");
        } else if (word == "SOCIAL") {
            s += path("M" + num(cx - 20) + "," + num(gy - 16) + " h40 v24 h-24 l-10,9 v-9 h-6Z", "#fff");
        } else {
            s += icon("gear", cx, gy, r * 0.9);
        }
        double size = fit(word, w - 6, 17);
        s += label(word, cx, h - 11, size, "#fff", 900,
                   "stroke=\"" + css(darker(b.colour, 0.6)) + "\" stroke-width=\"3\" paint-order=\"stroke\"");
    } else {
        s += icon(word, cx, gy, r);
    }
    return document(b.w, b.h, defs, s);
}

std::string link(const Button& b, bool pressed) {
    // Underlined link text on a faint plate, for the terms and privacy links of the sign-in panel.
    Rgb c = pressed ? darker(b.colour, 0.3) : b.colour;
    double size = fit(b.words, b.w - 10, b.h * 0.5) * 1.15;
    std::string s = rect(2, 2, b.w - 4, b.h - 4, b.h / 2, "#fff", "opacity=\"0.12\"");
    s += label(b.words, b.w / 2, b.h / 2 - 2, size, css(c), 900);
    s += rect(b.w * 0.1, b.h / 2 + size * 0.5, b.w * 0.8, 3, 1, css(c));
    return document(b.w, b.h, "", s);
}

std::string draw(const Button& b, bool pressed) {
    switch (b.look) {
        case Look::Pill:
            return pill(b, pressed);
        case Look::Round:
            return round(b, pressed);
        case Look::Link:
            return link(b, pressed);
    }
    return "";
}

void addButton(Pack& pack, const Button& b) {
    std::string full = b.name;
    auto slash = full.rfind('/');
    std::string folder = full.substr(0, slash), name = full.substr(slash + 1);
    pack.svg(full + ".png", b.w, b.h, draw(b, false));
    pack.svg(folder + "/btn_" + name + "_normal.png", b.w, b.h, draw(b, false));
    pack.svg(folder + "/btn_" + name + "_pressed.png", b.w, b.h, draw(b, true));
}

// A toggle's two states. kind 0: a check circle (ticked / empty), kind 1: an ON/OFF switch.
std::string toggleState(int kind, int w, int h, bool on, bool pressed) {
    std::string s;
    double dim = pressed ? 0.2 : 0;
    if (kind == 0) {
        double r = w / 2.0 - 3;
        Rgb c = darker(on ? ui::green : Rgb{200, 200, 200}, dim);
        s += circle(w / 2.0, h / 2.0, r, css(on ? c : Rgb{255, 255, 255}),
                    "stroke=\"" + css(darker(c, 0.3)) + "\" stroke-width=\"" + num(w * 0.07) + "\"");
        if (on)
            s += path("M" + num(w * 0.27) + "," + num(h * 0.52) + " L" + num(w * 0.44) + "," + num(h * 0.7) +
                          " L" + num(w * 0.75) + "," + num(h * 0.33),
                      "none",
                      "stroke=\"#fff\" stroke-width=\"" + num(w * 0.12) +
                          "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"");
    } else {
        Rgb c = darker(on ? ui::green : Rgb{150, 150, 160}, dim);
        s += rect(2, 2, w - 4, h - 4, (h - 4) / 2.0, css(c),
                  "stroke=\"" + css(darker(c, 0.35)) + "\" stroke-width=\"3\"");
        double knob = on ? w - h / 2.0 : h / 2.0;
        s += label(on ? "ON" : "OFF", on ? (w - h) / 2.0 + 4 : (w + h) / 2.0 - 4, h / 2.0, h * 0.36, "#fff");
        s += circle(knob, h / 2.0, h / 2.0 - 6, "#fff",
                    "stroke=\"" + css(darker(c, 0.3)) + "\" stroke-width=\"2\"");
    }
    return document(w, h, "", s);
}

void addToggle(Pack& pack, const std::string& full, int w, int h, int kind) {
    auto slash = full.rfind('/');
    std::string folder = full.substr(0, slash), name = full.substr(slash + 1);
    for (bool on : {true, false}) {
        std::string base = folder + "/btn_" + name + (on ? "on" : "off");
        pack.svg(base + ".png", w, h, toggleState(kind, w, h, on, false));
        pack.svg(base + "_normal.png", w, h, toggleState(kind, w, h, on, false));
        pack.svg(base + "_pressed.png", w, h, toggleState(kind, w, h, on, true));
    }
}

}  // namespace

void addButtons(Pack& pack) {
    const Rgb green = ui::green, red = ui::red, blue = ui::blue, teal = ui::teal, violet = ui::violet;
    const Rgb orange = {240, 140, 30}, grey = {120, 130, 150}, google = {66, 133, 244};
    const std::vector<Button> buttons = {
        // Main menu: the big call to action at design y 895, 360x120 (half the width, clear of
        // the status bars); five round buttons 120 design pixels apart at y 1060, 108x108.
        {"Images/MainMenu/btnPlay", 360, 120, "PLAY", green, Look::Pill, "main call to action"},
        {"Images/MainMenu/btnAuto", 360, 120, "AUTO", blue, Look::Pill, "same slot as PLAY"},
        {"Images/MainMenu/btnWait", 360, 120, "WAIT", orange, Look::Pill, "same slot as PLAY"},
        {"Images/MainMenu/btnLeaderboard", 108, 108, "LEADERBOARD", violet, Look::Round, "120 px pitch"},
        {"Images/MainMenu/btnStatistic", 108, 108, "STATS", teal, Look::Round, "120 px pitch"},
        {"Images/MainMenu/btnFriends", 108, 108, "FRIENDS", green, Look::Round, "120 px pitch"},
        {"Images/MainMenu/btnSocial", 108, 108, "SOCIAL", blue, Look::Round, "120 px pitch"},
        {"Images/MainMenu/btnSetting", 108, 108, "SETTINGS", grey, Look::Round, "120 px pitch"},
        // On the profile panel at (225, 109), anchored top-left, beside the 145 px photo.
        {"Images/MainMenu/btnSwitchGoogleUser", 190, 50, "SWITCH USER", google, Look::Pill,
         "fits under the name row"},
        // The status bar's "+" at (188, 18.5): a 40x40 corner button on a 200x60 bar.
        {"Images/MainMenu/btnAdd", 40, 40, "+", green, Look::Round, "bar corner"},
        // Sign-in: two wide buttons 122 design pixels apart (908, 1030).
        {"Images/RegisterUser/btnLoginWithGoogle", 480, 100, "SIGN IN", google, Look::Pill, "122 px apart"},
        {"Images/RegisterUser/btnPlayAsGuest", 480, 100, "PLAY AS GUEST", grey, Look::Pill, "122 px apart"},
        // The desktop sign-in dialog's pair at x 152 and 422 of its 575-pixel panel.
        {"Images/RegisterUser/btnCreateAccount", 250, 72, "CREATE ACCOUNT", orange, Look::Pill,
         "pair 270 px apart"},
        {"Images/RegisterUser/btnSignIn", 250, 72, "SIGN IN", green, Look::Pill, "pair 270 px apart"},
        // Links inside the agreement panel, which is drawn at twice its shown size (W/1280).
        {"Images/RegisterUser/btnTerms",
         300,
         60,
         "Terms of Service",
         {255, 230, 120},
         Look::Link,
         "2x panel pixels"},
        {"Images/RegisterUser/btnPrivacy",
         300,
         60,
         "Privacy Policy",
         {255, 230, 120},
         Look::Link,
         "2x panel pixels"},
        // Dialog buttons: two at x 160 and 415 (alert: 176 and 395), so 200 wide leaves a gap.
        {"Images/Common/btnOk", 200, 72, "OK", green, Look::Pill, "pair 219 px apart"},
        {"Images/Common/btnCancel", 200, 72, "CANCEL", red, Look::Pill, "pair 219 px apart"},
        {"Images/Common/btnYes", 200, 72, "YES", green, Look::Pill, "pair 255 px apart"},
        {"Images/Common/btnNo", 200, 72, "NO", red, Look::Pill, "pair 255 px apart"},
        {"Images/Common/btnDismiss", 200, 72, "DISMISS", grey, Look::Pill, "pair 255 px apart"},
        {"Images/Common/btnReport", 200, 72, "REPORT", orange, Look::Pill, "pair 255 px apart"},
        {"Images/Common/btnSearch", 200, 72, "SEARCH", blue, Look::Pill, "pair 255 px apart"},
        {"Images/Common/btnLogout", 260, 72, "SIGN OUT", red, Look::Pill, "alone at (287, 145)"},
        // Navigation bar: back at (45, 79), 80x80; action buttons 65 px apart, 60x60.
        {"Images/Common/btnBack", 80, 80, "back", blue, Look::Round, "left end of a 158 px bar"},
        {"Images/Common/btnAdd", 60, 60, "+", green, Look::Round, "65 px pitch"},
        {"Images/Common/btnRemove", 60, 60, "-", red, Look::Round, "65 px pitch"},
        {"Images/Common/btnShare", 60, 60, "share", blue, Look::Round, "65 px pitch"},
        {"Images/Common/btnScreenshot", 60, 60, "camera", teal, Look::Round, "65 px pitch"},
        {"Images/Common/btnSetting", 60, 60, "gear", grey, Look::Round, "65 px pitch"},
        // Shop: close at the panel's top right; the two life buttons 143 px apart; the buy
        // buttons at the right end of an 86-96 px article.
        {"Images/Shop/btn_close", 64, 64, "x", red, Look::Round, "panel corner"},
        {"Images/Shop/btn_refill", 420, 110, "REFILL LIVES", green, Look::Pill, "143 px apart"},
        {"Images/Shop/btn_life_video", 420, 110, "WATCH A VIDEO", blue, Look::Pill, "143 px apart"},
        {"Images/Shop/btn_add_big", 70, 70, "+", green, Look::Round, "article height 90"},
        {"Images/Shop/btn_shop", 110, 60, "BUY", green, Look::Pill, "article height 86"},
        {"Images/Game/GUI/btn_go", 220, 80, "GO!", orange, Look::Pill, "bottom of the shop panel"},
        // Settings and help screens: one button every 192 design pixels, 520x130.
        {"Images/Settings/btnUpgrade", 520, 130, "UPGRADE", orange, Look::Pill, "192 px pitch"},
        {"Images/Settings/btnWhatisnew", 520, 130, "WHAT'S NEW", teal, Look::Pill, "192 px pitch"},
        {"Images/Settings/btnGplus", 520, 130, "GOOGLE+", red, Look::Pill, "192 px pitch"},
        {"Images/Settings/btnSettings", 520, 130, "SETTINGS", blue, Look::Pill, "192 px pitch"},
        {"Images/Settings/btnHelp", 520, 130, "HELP", violet, Look::Pill, "192 px pitch"},
        {"Images/Help/btnLearntoplay", 520, 130, "LEARN TO PLAY", green, Look::Pill, "192 px pitch"},
        {"Images/Help/btnSupport", 520, 130, "SUPPORT", blue, Look::Pill, "192 px pitch"},
        {"Images/Help/btnFeedback", 520, 130, "FEEDBACK", teal, Look::Pill, "192 px pitch"},
        {"Images/Help/btnConnect", 520, 130, "CONNECT", violet, Look::Pill, "192 px pitch"},
        {"Images/Help/btnLegal", 520, 130, "LEGAL", grey, Look::Pill, "192 px pitch"},
        {"Images/Help/btnYoutube", 520, 130, "WATCH ON YOUTUBE", red, Look::Pill, "192 px pitch"},
        {"Images/Help/btnLeaderboards", 520, 130, "LEADERBOARDS", violet, Look::Pill, "192 px pitch"},
        {"Images/Help/btnTaglines", 520, 130, "TAGLINES", teal, Look::Pill, "192 px pitch"},
        {"Images/Help/btnPlayerratings", 520, 130, "PLAYER RATINGS", blue, Look::Pill, "192 px pitch"},
        {"Images/Help/btnTips", 520, 130, "TIPS", green, Look::Pill, "192 px pitch"},
        {"Images/Help/btnWrongLeaderboard", 520, 130, "WRONG LEADERBOARD", orange, Look::Pill,
         "192 px pitch"},
        {"Images/Help/btnNoBonus", 520, 130, "NO BONUS", orange, Look::Pill, "192 px pitch"},
        {"Images/Help/btnUninstall", 520, 130, "UNINSTALL", grey, Look::Pill, "192 px pitch"},
        {"Images/Help/btnContact", 520, 130, "CONTACT US", blue, Look::Pill, "192 px pitch"},
        {"Images/Help/btnOfflinePlay", 520, 130, "OFFLINE PLAY", teal, Look::Pill, "192 px pitch"},
        {"Images/Help/btnOtherLanguage", 520, 130, "OTHER LANGUAGE", violet, Look::Pill, "192 px pitch"},
        {"Images/Help/btnMoreTime", 520, 130, "MORE TIME", green, Look::Pill, "192 px pitch"},
        {"Images/Help/btnOtherIssue", 520, 130, "OTHER ISSUE", grey, Look::Pill, "192 px pitch"},
        {"Images/Help/btnFacebook", 520, 130, "FACEBOOK", {59, 89, 152}, Look::Pill, "192 px pitch"},
        {"Images/Help/btnGooglePlus", 520, 130, "GOOGLE+", red, Look::Pill, "192 px pitch"},
        {"Images/Help/btnInvite", 520, 130, "INVITE FRIENDS", green, Look::Pill, "192 px pitch"},
        {"Images/Help/btnPermission", 520, 130, "PERMISSIONS", blue, Look::Pill, "192 px pitch"},
        {"Images/Help/btnTermsOfService", 520, 130, "TERMS OF SERVICE", teal, Look::Pill, "192 px pitch"},
        {"Images/Help/btnPrivacy", 520, 130, "PRIVACY POLICY", violet, Look::Pill, "192 px pitch"},
        // Tutorial: alone at design y 1033 under the description panel.
        {"Images/Tutorial/btnOk", 300, 90, "OK", green, Look::Pill, "below the slider dots"},
    };
    for (auto& b : buttons) addButton(pack, b);
    // The agreement tick at (957, 110) on the 2x agreement panel; the options popup's choices
    // 55 px apart; the settings switches at x 411 on the dialog.
    addToggle(pack, "Images/RegisterUser/check_big_circle_", 80, 80, 0);
    addToggle(pack, "Images/RegisterUser/check_circle_", 48, 48, 0);
    addToggle(pack, "Images/Settings/toggle", 130, 60, 1);
}

}  // namespace gen
