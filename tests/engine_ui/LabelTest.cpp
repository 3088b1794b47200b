// Labels: the content size is the size the text really renders at (with and without wrapping),
// the text is rendered only when it changes, colour is a tint; the character-map label.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/ui/Label.h"
#include "engine/ui/LabelAtlas.h"
#include "engine/ui/TextBounds.h"
#include "engine/ui/Utf8.h"
#include "tests/engine_ui/UiTest.h"

namespace {

using namespace engine;
using uitest::kFont;

// Checks text labels against SDL_ttf itself: the fixture opens the same font file at the same
// size, and tests compare a label's size with what that handle measures or renders. Other tests
// read pixels back from a rendered frame, count renders, or feed in very long text and missing
// files. The font handle belongs to the fixture, while labels under test are created through the
// engine and join the scene only where drawing matters.
class LabelTest : public uitest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_NE(FontCache::font(kFont, 30), nullptr);
        // TTF_OpenFont works only once SDL_ttf is initialised, so it stays behind the scene's
        // set-up and the font cache.
        font = TTF_OpenFont(kFont, 30);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        // Closed before the base class tears down, while SDL_ttf is still up.
        TTF_CloseFont(font);
        SceneTest::TearDown();
    }
    TTF_Font* font = nullptr;
};

TEST_F(LabelTest, ContentSizeIsTheRenderedSizeOnOneLine) {
    // The last text is Cyrillic and Greek in UTF-8, so measuring by bytes instead of characters
    // would show.
    for (const char* text :
         {"Hello", "Game in progress: jump in!", "\xD0\x9F\xD1\x80\xD0\xB8 \xCE\xB1\xCE\xB2"}) {
        Label* label = Label::createWithTTF(text, kFont, 30);
        ASSERT_NE(label, nullptr);
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(font, text, &w, &h), 0);
        EXPECT_EQ(label->getContentSize(), Size(float(w), float(h))) << text;
        ASSERT_NE(label->getTexture(), nullptr);
        EXPECT_EQ(label->getTexture()->getPixelsWide(), w);
    }
}

TEST_F(LabelTest, WrappedTextIsAsWideAsTheBoxAndAsTallAsItsLines) {
    const char* text = "Tagline not set, tap HERE to set it! And a few more words to wrap.";
    Label* label = Label::createWithTTF(text, kFont, 30, Size(200, 0));
    // SDL_ttf wraps the same text at the same 200 pixels, which gives the height to expect.
    SDL_Surface* reference = TTF_RenderUTF8_Blended_Wrapped(font, text, SDL_Color{255, 255, 255, 255}, 200);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(200, float(reference->h)));
    EXPECT_GE(label->getContentSize().height, 3 * TTF_FontHeight(font));
    // The content size is the full box width, while the text size is that of the rendered lines,
    // which may be narrower.
    EXPECT_LE(label->getTextSize().width, 200);
    SDL_FreeSurface(reference);

    // A fixed height is the box, whatever the text needs.
    label->setDimensions(Size(200, 55));
    EXPECT_EQ(label->getContentSize(), Size(200, 55));
    // A line break wraps without dimensions.
    label->setDimensions(Size(0, 0));
    label->setString("one\ntwo");
    EXPECT_GT(label->getContentSize().height, float(TTF_FontHeight(font)));
}

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A name of some 3,000 bytes from a server once made a texture wider than any GPU takes and ran
// the all-time board out of memory: no text makes a bitmap past the bound, whatever its length.
TEST_F(LabelTest, NoTextMakesABitmapPastTheBound) {
    // 3,201 bytes but 3,001 characters, since the 200 accented letters take two bytes each. A cut
    // by bytes could split one of them.
    const std::string name = "A" + repeated("\xc3\xaf", 200) + repeated("[", 2800);
    struct Case {
        const char* what;
        std::string text;
        float wrapWidth;
    };
    // The cases go past the bound in width, in height and in both, with and without wrapping. A
    // wrap width of 0 means no wrapping.
    const Case cases[] = {
        {"one long line", name, 0},
        {"many lines", repeated("line\n", 5000), 0},
        {"many long lines", repeated(name + "\n", 40), 0},
        {"wrapped words", repeated("crushing gems ", 8000), 300},
        {"wrapped without spaces", repeated("W", 40000), 200},
        {"a megabyte", repeated("x", 1 << 20), 0},
    };
    for (const Case& c : cases) {
        Label* label = Label::createWithTTF(c.text, kFont, 30, Size(c.wrapWidth, 0));
        ASSERT_NE(label, nullptr) << c.what;
        ASSERT_NE(label->getTexture(), nullptr) << c.what;
        EXPECT_LE(label->getTextSize().width, kMaxTextBitmapSide) << c.what;
        EXPECT_LE(label->getTextSize().height, kMaxTextBitmapSide) << c.what;
        // The bound must not be kept by dropping the text altogether.
        EXPECT_GT(label->getTextSize().height, 0) << c.what;
        if (c.wrapWidth > 0) EXPECT_LE(label->getTextSize().width, c.wrapWidth) << c.what;
        EXPECT_EQ(label->getString(), c.text) << "the label keeps its text: " << c.what;
    }
    // The long line shows its start with "..." after it.
    Label* line = Label::createWithTTF(name, kFont, 30);
    // The label must render just what this function returns for the bound, so its size is compared
    // with the measured size of the cut text.
    const std::string shown = fitLineToWidth(font, name, kMaxTextBitmapSide);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // Compares everything before the dots with the same number of bytes at the start of the name.
    EXPECT_EQ(name.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(font, shown.c_str(), &w, &h), 0);
    EXPECT_EQ(line->getTextSize(), Size(float(w), float(h)));
}

TEST_F(LabelTest, ALineIsCutToAWidthBetweenWholeCharacters) {
    // Holds characters of one, two, three and four bytes, so the cuts below meet every UTF-8
    // length.
    const std::string text = "Zo\xc3\xab \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 crushes every gem";
    int full = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(font, text.c_str(), &full, &h), 0);
    EXPECT_EQ(fitLineToWidth(font, text, full), text) << "what fits stays whole";
    // Steps of 7 pixels move the cut through the text, from a width too small for the dots to one
    // just short of the full line.
    for (int width = 1; width < full; width += 7) {
        const std::string cut = fitLineToWidth(font, text, width);
        int w = 0;
        ASSERT_EQ(TTF_SizeUTF8(font, cut.c_str(), &w, &h), 0);
        EXPECT_LE(w, width);
        // Cleaning valid UTF-8 changes nothing, so a difference here would mean that the cut left
        // half a character behind.
        EXPECT_EQ(utf8::sanitize(cut), cut) << "no character split at " << width;
        if (cut.empty()) continue;  // not even "..." fits
        ASSERT_GE(cut.size(), 3u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "...");
        EXPECT_EQ(text.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0) << cut;
    }
    EXPECT_EQ(fitLineToWidth(font, text, 1), "");
}

// Colours, opacity and setting the same string again must leave the count alone. The new string
// and the new font size then cost one render each, hence first + 2.
TEST_F(LabelTest, RendersOnlyWhenTheTextChanges) {
    Label* label = Label::createWithTTF("42", kFont, 30);
    const unsigned first = label->getRenderCount();
    label->setColor(Color3B(2, 5, 132));
    label->setOpacity(100);
    label->setString("42");
    label->setTextColor(Color4B(255, 0, 0, 255));
    EXPECT_EQ(label->getRenderCount(), first);
    label->setString("43");
    label->setFontSize(40);
    EXPECT_EQ(label->getRenderCount(), first + 2);
}

TEST_F(LabelTest, EmptyTextHasNoSizeAndMissingFontDoesNotCrash) {
    Label* empty = Label::createWithTTF("", kFont, 30);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    // A missing font still yields a label, with zero size. It joins the scene so that drawing it
    // is tried as well.
    Label* noFont = Label::createWithTTF("x", "Fonts/NOPE.TTF", 30);
    ASSERT_NE(noFont, nullptr);
    EXPECT_EQ(noFont->getContentSize(), Size(0, 0));
    scene->addChild(noFont);
    int w, h;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(app->renderPixels(w, h, rgba));
}

TEST_F(LabelTest, DrawsTheTextInItsColour) {
    Label* label = Label::createWithTTF("\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88", kFont, 80);  // full blocks
    label->setColor(Color3B(255, 0, 0));
    label->setPosition(Vec2(320, 568));
    scene->addChild(label);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(app->renderPixels(w, h, rgba));
    int red = 0, other = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color4B c = uitest::pixelAt(rgba, w, x, y);
            // The smooth edges of the glyphs are darker reds, which count as neither. Any pixel
            // with clear green or blue in it means that the tint went wrong.
            if (c.r > 200 && c.g < 40 && c.b < 40)
                ++red;
            else if (c.g > 40 || c.b > 40)
                ++other;
        }
    EXPECT_GT(red, 1000);
    EXPECT_EQ(other, 0);
}

TEST_F(LabelTest, CharMapLabelCutsOneCellPerCharacter) {
    uitest::TempDir dir;
    // Ten 50x75 cells, cell k filled with red = 20*k.
    Texture* map = Texture::createWithPixels(500, 75, uitest::pixels(500, 75, [](int x, int) {
                                                 return Color4B(uint8_t(20 * (x / 50)), 0, 200, 255);
                                             }));
    // The label takes a file path, so the map is saved as a PNG first.
    const std::string file = dir / "number.png";
    ASSERT_TRUE(map->savePng(file));

    // '0' is the character of the first cell, so '3' takes cell 3, whose red is 60. Four
    // characters of 50 pixels make a width of 200.
    LabelAtlas* digits = LabelAtlas::create("3071", file, 50, 75, '0');
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getContentSize(), Size(200, 75));
    digits->setAnchorPoint(Vec2(0, 0));
    digits->setPosition(Vec2(0, 0));
    scene->addChild(digits);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(app->renderPixels(w, h, rgba));
    // Pixel rows count from the top but the label sits at the bottom, so 37 rows up from the last
    // is about the middle of its 75.
    const int row = h - 37;
    const int expected[] = {3, 0, 7, 1};
    for (int i = 0; i < 4; ++i) {
        // Samples the middle of each cell, at x = 25, 75, 125 and 175, where red should be 60, 0,
        // 140 and 20.
        EXPECT_TRUE(uitest::near(uitest::pixelAt(rgba, w, 25 + 50 * i, row),
                                 Color4B(uint8_t(20 * expected[i]), 0, 200, 255), 3))
            << "cell " << i;
    }
    digits->setString("12345");
    EXPECT_EQ(digits->getContentSize(), Size(250, 75));
    // Unlike a text label with a missing font, a missing map gives no label at all.
    EXPECT_EQ(LabelAtlas::create("1", dir / "missing.png", 50, 75, '0'), nullptr);
}

}  // namespace
