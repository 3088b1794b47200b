// The asset pack as the game meets it: every manifest file present and decodable (images by
// SDL_image, sounds by SDL_mixer, fonts by SDL_ttf, XML by pugixml), the data files through the
// game's own parsers, and the properties the game relies on (super-cube blocks of large regions,
// a level table the level rules cannot run off, sounds that do not clip, gem cuts that differ).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "AssetFiles.h"
#include "app/GameData.h"
#include "engine/ui/ParticleConfig.h"

namespace fs = std::filesystem;

namespace {

// Binary mode hands the parsers the exact bytes of the file on any platform. A file that cannot be
// opened gives an empty string, so a missing file shows up as a failure of the caller's own check
// on the content.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The libraries start once for the suite instead of once per test: the tests read files and leave
// no state behind for one another.
class AssetPack : public ::testing::Test {
protected:
    // The audio subsystem has to be up before the mixer opens a device on it, so SDL_Init comes
    // first.
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_NE(IMG_Init(IMG_INIT_PNG), 0) << IMG_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        Mix_Init(MIX_INIT_MP3);
        // The loudness and length checks read decoded sounds as mono 16-bit samples at 44100 per
        // second, so this format and their arithmetic have to change together.
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    }
    // Undone in reverse: the device is closed while the mixer and SDL are still up, and SDL goes
    // last.
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
    static std::string full(const std::string& rel) { return assetDir() + "/" + rel; }
};

TEST_F(AssetPack, ManifestListsTheNamesTheScreensBuild) {
    auto paths = manifestPaths();
    // An unreadable manifest arrives here as an empty list; stopping at once avoids a failure for
    // each sample name below.
    ASSERT_GT(paths.size(), 600u) << "manifest " << manifestPath() << " missing or truncated";
    // The set drops repeats, so its size equals the list's only when no path occurs twice.
    std::set<std::string> all(paths.begin(), paths.end());
    EXPECT_EQ(all.size(), paths.size()) << "a path is listed twice";
    // Names built from patterns by the game: a sample of each pattern family.
    for (const char* p : {"Images/Game/Gem/gem_pink.png",
                          "Images/Game/Gem/gem_blue_disable.png",
                          "Images/Game/Gem/blackHole_pink.png",
                          "Images/Game/Gem/sort_yellow.png",
                          "Images/Game/Gem/bomb_green.png",
                          "Images/Game/Effect/bomb_explosion11.png",
                          "Images/Game/Effect/horizontal_fire_4.png",
                          "Images/Game/Effect/vertical_fire_2.png",
                          "Images/Game/GUI/bg_30.png",
                          "Images/Flag/country_gb.png",
                          "Images/Flag/country_uk.png",
                          "Images/Flag/country_unknown.png",
                          "Images/Settings/btn_toggleon.png",
                          "Images/Settings/btn_toggleoff.png",
                          "Images/RegisterUser/btn_check_big_circle_on.png",
                          "Images/Common/btn_btnOk_pressed.png",
                          "Sound/gem_crush_11.mp3",
                          "Sound/gem_crush_0.mp3",
                          "Fonts/ROBOTO-BLACK.TTF",
                          "Fonts/ROBOTO-REGULAR.TTF",
                          "number.png",
                          "ActivityIndicator/ActivityIndicatorWhite.png",
                          "Images/MainMenu/sprAssign5.png"})
        EXPECT_TRUE(all.count(p)) << p;
    EXPECT_FALSE(all.count("Images/Flag/country_xk.png")) << "XK is not in the flag table";
    int flags = 0;
    // rfind with start 0 can match at index 0 alone, which makes it a prefix test; each match adds
    // 1.
    for (auto& p : paths) flags += p.rfind("Images/Flag/", 0) == 0;
    EXPECT_EQ(flags, FLAG_COUNT + 1);
}

TEST_F(AssetPack, EveryListedFileIsPresentAndDecodes) {
    int images = 0, sounds = 0;
    for (const auto& rel : manifestPaths()) {
        SCOPED_TRACE(rel);
        const std::string path = full(rel);
        // An ASSERT leaves the whole test, so the first missing, empty or undecodable file hides
        // the ones after it, while the EXPECT checks below let the loop go on.
        ASSERT_TRUE(fs::is_regular_file(path)) << "missing";
        ASSERT_GT(fs::file_size(path), 0u) << "empty";
        if (rel.ends_with(".png")) {
            SDL_Surface* s = IMG_Load(path.c_str());
            ASSERT_NE(s, nullptr) << IMG_GetError();
            EXPECT_GT(s->w, 0);
            EXPECT_GT(s->h, 0);
            SDL_FreeSurface(s);
            ++images;
        } else if (rel.ends_with(".mp3")) {
            Mix_Chunk* c = Mix_LoadWAV(path.c_str());
            ASSERT_NE(c, nullptr) << Mix_GetError();
            // Mono 16-bit at 44.1 kHz as opened: short and at most -1 dBFS.
            const auto* pcm = reinterpret_cast<const int16_t*>(c->abuf);
            // alen counts bytes and a sample takes two: 88200 bytes are 44100 samples, one second.
            size_t n = c->alen / 2;
            int peak = 0;
            // Widened to int because the magnitude of the lowest sample, -32768, does not fit in
            // 16 bits.
            for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
            EXPECT_GT(peak, 3000) << "nearly silent";
            // -1 dB is a factor of about 0.891, so the highest peak that passes is 29204.
            EXPECT_LE(peak, static_cast<int>(32768 * std::pow(10.0, -1.0 / 20))) << "louder than -1 dBFS";
            EXPECT_LT(n / 44100.0, 1.5) << "not short";
            Mix_FreeChunk(c);
            ++sounds;
        } else if (rel.ends_with(".TTF")) {
            // Suffixes are compared with their case: a font listed as .ttf would get the presence
            // and size checks but would not be opened here.
            TTF_Font* f = TTF_OpenFont(path.c_str(), 20);
            ASSERT_NE(f, nullptr) << TTF_GetError();
            TTF_CloseFont(f);
        } else if (rel.ends_with(".xml") || rel.ends_with(".plist") || rel.ends_with(".html")) {
            // HTML pages go through the XML parser too, so they have to be well-formed: an
            // unclosed tag fails.
            pugi::xml_document doc;
            auto result = doc.load_file(path.c_str());
            EXPECT_TRUE(result) << result.description() << " at offset " << result.offset;
        }
    }
    EXPECT_GT(images, 500);
    // An exact count, so adding or removing an mp3 in the manifest means changing this number as
    // well.
    EXPECT_EQ(sounds, 21);
}

TEST_F(AssetPack, FontsAreRobotoWithTheirLicence) {
    TTF_Font* black = TTF_OpenFont(full("Fonts/ROBOTO-BLACK.TTF").c_str(), 20);
    TTF_Font* regular = TTF_OpenFont(full("Fonts/ROBOTO-REGULAR.TTF").c_str(), 20);
    ASSERT_TRUE(black && regular);
    EXPECT_STREQ(TTF_FontFaceFamilyName(black), "Roboto");
    // Both files belong to one family, so the style name is what shows that the two weights have
    // not been swapped.
    EXPECT_STREQ(TTF_FontFaceStyleName(black), "Black");
    EXPECT_STREQ(TTF_FontFaceStyleName(regular), "Regular");
    TTF_CloseFont(black);
    TTF_CloseFont(regular);
    // A missing licence file reads as an empty string and fails this search too.
    EXPECT_NE(readAll(full("Fonts/LICENSE-Roboto.txt")).find("Apache"), std::string::npos);
}

// Sizes of the 4-connected same-colour regions of a 7x8 board.
std::vector<int> regionSizes(const std::vector<std::vector<int>>& board) {
    // Shared by all the fills below, so a cell belongs to exactly one region and the sizes add up
    // to 56, the cells of the board.
    std::vector<std::vector<bool>> seen(7, std::vector<bool>(8, false));
    std::vector<int> sizes;
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 8; ++y) {
            if (seen[x][y]) continue;
            int count = 0;
            // Depth-first fill with its own stack, started from the first cell of a region that
            // the scan meets.
            std::vector<std::pair<int, int>> stack{{x, y}};
            // Cells are marked when they are pushed, not when they are popped; otherwise two
            // neighbours could push the same cell and it would be counted twice.
            seen[x][y] = true;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                ++count;
                const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto& v : d) {
                    int nx = cx + v[0], ny = cy + v[1];
                    // The range tests come first so that seen and board are not read outside the
                    // 7x8 cells. The colour is compared with the start cell, which the whole
                    // region shares.
                    if (nx < 0 || nx > 6 || ny < 0 || ny > 7 || seen[nx][ny] || board[nx][ny] != board[x][y])
                        continue;
                    seen[nx][ny] = true;
                    stack.push_back({nx, ny});
                }
            }
            sizes.push_back(count);
        }
    return sizes;
}

TEST_F(AssetPack, SuperCubeBlocksAreBoardsOfLargeRegions) {
    std::string text = readAll(full("Data/supercube.csv"));
    std::vector<std::vector<int>> rows;
    parseSuperCube(text, rows);
    ASSERT_GE(rows.size(), 35u);
    // One row per line: a line of another length would shift every later row.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), rows.size());
    // The values are the five colour numbers, 0 to 4; the first one outside ends the test before
    // any board is built from it.
    for (auto& r : rows)
        for (int c : r) ASSERT_TRUE(c >= 0 && c <= 4) << c;
    // Blocks start at every row, not just at multiples of seven, so they overlap: 35 rows give 29
    // boards, starting at rows 0 to 28.
    for (size_t r = 0; r + 7 <= rows.size(); ++r) {
        // Seven consecutive rows become x and the values within a row become y, the layout
        // regionSizes() expects.
        std::vector<std::vector<int>> board(rows.begin() + r, rows.begin() + r + 7);
        auto sizes = regionSizes(board);
        SCOPED_TRACE("block starting at row " + std::to_string(r));
        // min_element can be dereferenced because a board has at least one region.
        EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), 3) << "a region too small to crush";
        // Twelve regions on 56 cells means more than four cells per region on average.
        EXPECT_LE(sizes.size(), 12u) << "too many small regions";
    }
}

TEST_F(AssetPack, LevelTableIsGentleAndTheLastLevelCannotBeLeft) {
    std::vector<LevelInfo> levels;
    ASSERT_TRUE(parseLevelling(readAll(full("Data/levelling.xml")), levels));
    ASSERT_GE(levels.size(), 100u);
    // The last row is left out because its xp follows a rule of its own, checked after the loop.
    for (size_t k = 0; k + 1 < levels.size(); ++k) {
        SCOPED_TRACE("level " + std::to_string(k));
        EXPECT_GT(levels[k].xp, 0);
        EXPECT_GT(levels[k].bonus, 0);
        EXPECT_LT(levels[k].bonus, levels[k].xp) << "a level-up must not complete the next level by itself";
        EXPECT_GE(levels[k].gold, 1);
        EXPECT_GE(levels[k].life, 1);
        if (k > 0) {
            EXPECT_GT(levels[k].xp, levels[k - 1].xp);
            // With 100 xp on the level before, 101 to 149 pass; 150 is already too steep.
            EXPECT_LT(levels[k].xp, levels[k - 1].xp * 1.5) << "a steep step";
        }
    }
    // The top level: its xp is the largest int, so `nScore >= xp` never holds and the level rules
    // never step past the last row.
    EXPECT_EQ(levels.back().xp, INT_MAX);
}

TEST_F(AssetPack, ResultParticlesAreABurstWithTheirTexture) {
    engine::ParticleConfig config;
    ASSERT_TRUE(
        engine::parseParticlePlist(readAll(full("Images/Particle/result.plist")), "result.plist", config));
    EXPECT_GT(config.maxParticles, 0);
    EXPECT_GT(config.duration, 0) << "a burst, not an endless fountain";
    EXPECT_GT(config.speed, 0);
    EXPECT_GT(config.lifespan, 0);
    // Checked before the path is built, since an empty name would make the load below point at the
    // folder itself.
    ASSERT_FALSE(config.textureFileName.empty());
    // The texture name is taken relative to the folder of the plist.
    SDL_Surface* s = IMG_Load(full("Images/Particle/" + config.textureFileName).c_str());
    ASSERT_NE(s, nullptr) << "texture next to the plist";
    SDL_FreeSurface(s);
}

// Alpha masks of two pictures differ in this share of pixels.
double silhouetteDifference(SDL_Surface* a, SDL_Surface* b) {
    int differ = 0;
    // The bounds come from the first picture alone, so the second has to be at least as large.
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            // pitch is the length of a row in bytes and may include padding, so y * pitch / 4
            // gives the row start in 32-bit pixels. This holds for 32-bit surfaces, which is why
            // the caller converts to ARGB8888 first.
            Uint32 pa = static_cast<Uint32*>(a->pixels)[y * a->pitch / 4 + x];
            Uint32 pb = static_cast<Uint32*>(b->pixels)[y * b->pitch / 4 + x];
            Uint8 r, g, bl, aa, ab;
            SDL_GetRGBA(pa, a->format, &r, &g, &bl, &aa);
            SDL_GetRGBA(pb, b->format, &r, &g, &bl, &ab);
            // Alpha is reduced to solid or not, with 128 still counting as not solid, so faint
            // differences along soft edges do not count as another shape.
            differ += (aa > 128) != (ab > 128);
        }
    return static_cast<double>(differ) / (a->w * a->h);
}

TEST_F(AssetPack, GemColoursHaveTheirOwnCut) {
    // Shape tells the colours apart where hue cannot (grey, red-green colour blindness).
    const char* colours[] = {"blue", "red", "yellow", "green", "pink"};
    std::vector<SDL_Surface*> gems;
    for (auto* c : colours) {
        SDL_Surface* raw = IMG_Load(full(std::string("Images/Game/Gem/gem_") + c + ".png").c_str());
        ASSERT_NE(raw, nullptr);
        // The conversion makes a new surface, so the loaded one is freed right after and the
        // converted one is kept until the end.
        gems.push_back(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
        SDL_FreeSurface(raw);
    }
    // Each unordered pair is compared once, ten pairs for five gems. In a picture of 100x100, more
    // than 400 pixels have to differ.
    for (size_t i = 0; i < gems.size(); ++i)
        for (size_t j = i + 1; j < gems.size(); ++j)
            EXPECT_GT(silhouetteDifference(gems[i], gems[j]), 0.04)
                << colours[i] << " and " << colours[j] << " share a shape";
    for (auto* s : gems) SDL_FreeSurface(s);
}

TEST_F(AssetPack, GameBackgroundsAreThirtyDifferentPictures) {
    std::vector<std::array<double, 3>> means;
    for (int n = 1; n <= 30; ++n) {
        SDL_Surface* raw = IMG_Load(full("Images/Game/GUI/bg_" + std::to_string(n) + ".png").c_str());
        ASSERT_NE(raw, nullptr) << n;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        std::array<double, 3> m{0, 0, 0};
        // Every fourth pixel in both directions is enough for an average and reads about a
        // sixteenth of the picture.
        for (int y = 0; y < s->h; y += 4)
            for (int x = 0; x < s->w; x += 4) {
                Uint8 r, g, b;
                SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
                m[0] += r;
                m[1] += g;
                m[2] += b;
            }
        // Rounded up to match the loops: a height of 10 is sampled at y 0, 4 and 8, and (10 + 3) /
        // 4 is 3. Plain division would give 2 and make the averages too high.
        double count = ((s->h + 3) / 4) * ((s->w + 3) / 4);
        for (auto& v : m) v /= count;
        means.push_back(m);
        SDL_FreeSurface(s);
    }
    // All 435 pairs are compared by average colour, so two backgrounds with different content but
    // nearly the same average count as alike.
    for (size_t i = 0; i < means.size(); ++i)
        for (size_t j = i + 1; j < means.size(); ++j) {
            // Straight-line distance between two average colours, with each channel on the 0 to
            // 255 scale.
            double d =
                std::hypot(means[i][0] - means[j][0], means[i][1] - means[j][1], means[i][2] - means[j][2]);
            EXPECT_GT(d, 4.0) << "bg_" << i + 1 << " and bg_" << j + 1 << " look alike";
        }
}

}  // namespace
