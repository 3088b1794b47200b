// The contact sheet: every gem, powerup, special frame, button, toggle and flag of the pack on one
// PNG (LUSTRAX_CONTACT_SHEET, in the build directory), kept for people to look at. Composed with
// SDL surfaces, so it needs no window and no renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "AssetFiles.h"

namespace {

// Lays pictures out from left to right in rows and draws nothing until save(), because the height
// of the output is known only when all rows are placed. It owns the loaded surfaces from add() to
// its destructor, so a sheet must not be copied: both copies would free them.
class Sheet {
public:
    explicit Sheet(int width) : width_(width) {}
    ~Sheet() {
        for (auto& p : placed_) SDL_FreeSurface(p.surface);
    }
    // Starts a new section with a heading.
    void section(const std::string& title) {
        // Closes the row in progress, so the heading starts below its tallest picture.
        newRow();
        y_ += 10;
        headings_.push_back({title, y_});
        y_ += 34;
    }
    // Adds a picture, shrunk to fit `maxW` x `maxH` (never enlarged).
    bool add(const std::string& path, int maxW, int maxH) {
        SDL_Surface* s = IMG_Load(path.c_str());
        if (!s) return false;
        // The smaller ratio wins, which keeps the proportions, and 1.0 prevents enlarging: 600x200
        // in a 300x110 box gives 0.5 and becomes 300x100.
        double k = std::min({1.0, static_cast<double>(maxW) / s->w, static_cast<double>(maxH) / s->h});
        // A very thin picture could round down to 0 and vanish, so a side is at least 1.
        int w = std::max(1, static_cast<int>(s->w * k)), h = std::max(1, static_cast<int>(s->h * k));
        // Wraps before placing. On a sheet 1700 wide, pictures 80 wide take 88 each, so 19 fit in
        // a row.
        if (x_ + w + 8 > width_) newRow();
        placed_.push_back({s, {x_, y_, w, h}});
        x_ += w + 8;
        rowH_ = std::max(rowH_, h);
        return true;
    }
    // Draws everything onto one surface and saves it; returns the saved height (0 on failure).
    int save(const std::string& file, TTF_Font* font) {
        // Counts the last row's height too; without it the bottom pictures would be cut off.
        newRow();
        int height = y_ + 10;
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width_, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!out) return 0;
        SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 58, 64, 96));
        for (auto& p : placed_) {
            // Blending lets the background show through the transparent parts of a picture.
            SDL_SetSurfaceBlendMode(p.surface, SDL_BLENDMODE_BLEND);
            // The blit may write the clipped area back into its rectangle, so it gets a copy and
            // the layout stays as it was.
            SDL_Rect r = p.where;
            SDL_BlitScaled(p.surface, nullptr, out, &r);
        }
        for (auto& h : headings_) {
            SDL_Surface* t = TTF_RenderUTF8_Blended(font, h.first.c_str(), SDL_Color{255, 230, 150, 255});
            // A heading that cannot be rendered is left out; the pictures are still saved.
            if (!t) continue;
            SDL_Rect r{10, h.second, t->w, t->h};
            SDL_BlitSurface(t, nullptr, out, &r);
            SDL_FreeSurface(t);
        }
        int ok = IMG_SavePNG(out, file.c_str()) == 0 ? height : 0;
        SDL_FreeSurface(out);
        return ok;
    }

private:
    struct Placed {
        SDL_Surface* surface;
        SDL_Rect where;
    };
    // An empty row adds no height, so calling this twice in a row leaves no gap. After a row with
    // a tallest picture of 80, y_ moves down by 88.
    void newRow() {
        if (x_ > 10) y_ += rowH_ + 8;
        x_ = 10;
        rowH_ = 0;
    }
    int width_, x_ = 10, y_ = 10, rowH_ = 0;
    std::vector<Placed> placed_;
    std::vector<std::pair<std::string, int>> headings_;
};

TEST(ContactSheet, ShowsEveryGemPowerupButtonAndFlag) {
    // No subsystem is requested, since surfaces in memory need neither video nor audio.
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_NE(IMG_Init(IMG_INIT_PNG), 0);
    ASSERT_EQ(TTF_Init(), 0);
    const std::string dir = assetDir() + "/";
    auto paths = manifestPaths();
    ASSERT_FALSE(paths.empty());
    std::set<std::string> all(paths.begin(), paths.end());
    TTF_Font* font = TTF_OpenFont((dir + "Fonts/ROBOTO-BLACK.TTF").c_str(), 24);
    ASSERT_NE(font, nullptr);

    std::vector<std::string> failed;
    int count = 0;
    {
        // Lives in its own block so that its surfaces are freed before the libraries are shut down
        // at the end of the test.
        Sheet sheet(1700);
        // A picture that fails is noted and the layout goes on, so the sheet still shows the rest
        // and the test reports the number of failures.
        auto put = [&](const std::string& rel, int w, int h) {
            if (sheet.add(dir + rel, w, h))
                ++count;
            else
                failed.push_back(rel);
        };
        const char* colours[] = {"blue", "red", "yellow", "green", "pink"};
        sheet.section("Gems, greyed gems, lucky gem");
        for (auto* c : colours) put(std::string("Images/Game/Gem/gem_") + c + ".png", 80, 80);
        for (auto* c : colours) put(std::string("Images/Game/Gem/gem_") + c + "_disable.png", 80, 80);
        put("Images/Game/Gem/lucky_yellow.png", 80, 80);
        sheet.section("Powerups: bomb, color, blackHole (vortex), sort (grouper)");
        for (auto* kind : {"bomb", "color", "blackHole", "sort"})
            for (auto* c : colours) put(std::string("Images/Game/Gem/") + kind + "_" + c + ".png", 80, 80);
        for (auto* kind : {"bomb", "color", "blackHole", "sort"})
            put(std::string("Images/Shop/") + kind + "_active.png", 100, 100);
        sheet.section("Fireball and plasma frames");
        for (int f = 1; f <= 8; ++f)
            put("Images/Game/Gem/diamond_fireball" + std::to_string(f) + ".png", 80, 80);
        for (int f = 1; f <= 8; ++f)
            put("Images/Game/Gem/plasmadiamond" + std::to_string(f) + ".png", 80, 80);
        sheet.section("Buttons (single image), pressed variants of dialog buttons");
        for (auto& p : paths) {
            // A button is a picture that also has a btn_<name>_normal.png beside it.
            auto slash = p.rfind('/');
            if (slash == std::string::npos || !p.ends_with(".png")) continue;
            // The 5 is the slash plus ".png": for "a/ok.png" the length is 8 and the slash is at
            // 1, which leaves 2 characters, "ok".
            std::string name = p.substr(slash + 1, p.size() - slash - 5);
            // For "a/ok.png" this looks for "a/btn_ok_normal.png" in the manifest, so nothing is
            // searched on disk.
            if (all.count(p.substr(0, slash) + "/btn_" + name + "_normal.png")) put(p, 300, 110);
        }
        for (auto* b : {"btnOk", "btnCancel", "btnYes", "btnNo"})
            put(std::string("Images/Common/btn_") + b + "_pressed.png", 300, 110);
        sheet.section("Toggles (on, off)");
        for (auto& p : paths)
            if ((p.ends_with("on.png") || p.ends_with("off.png")) && p.find("/btn_") != std::string::npos)
                put(p, 140, 90);
        sheet.section("Flags");
        for (auto& p : paths)
            if (p.rfind("Images/Flag/", 0) == 0) put(p, 72, 48);
        const char* out = std::getenv("LUSTRAX_CONTACT_SHEET");
        const std::string file = out ? out : "contact_sheet.png";
        int height = sheet.save(file, font);
        EXPECT_GT(height, 600);
        // Reading the file back shows that a complete PNG of the expected size was written, beyond
        // save() reporting success.
        SDL_Surface* back = IMG_Load(file.c_str());
        ASSERT_NE(back, nullptr) << "the saved sheet does not load";
        EXPECT_EQ(back->w, 1700);
        EXPECT_EQ(back->h, height);
        SDL_FreeSurface(back);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(failed.empty()) << failed.size() << " pictures failed, the first " << failed.front();
    EXPECT_GT(count, 350);
    TTF_CloseFont(font);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

}  // namespace
