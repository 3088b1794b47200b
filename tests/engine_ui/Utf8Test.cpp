// UTF-8 helpers used by the text field: counting, cutting and cleaning keyboard input.
#include <gtest/gtest.h>

#include "engine/ui/Utf8.h"

namespace {

using namespace engine;

// Pins down how the UTF-8 helpers treat character boundaries: length and prefix count whole
// characters, lastCharBytes gives the byte width of the final one, and sanitize drops broken
// sequences but keeps the valid text around them.
struct LengthCase {
    const char* text;
    size_t chars;
};

TEST(Utf8, CountsCharactersNotBytes) {
    const LengthCase cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},
        {"\xE2\x82\xAC", 1},
        {"\xF0\x9F\x98\x80!", 2},
        {"\xD0\x9F\xD1\x80\xD0\xB8", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::length(c.text), c.chars) << c.text;
}

TEST(Utf8, PrefixCutsOnCharacterBoundaries) {
    // One character each of 1, 2, 3 and 4 bytes, so every step up in the count must cross a
    // different width; a count past the end, such as 99, returns the whole text.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(utf8::prefix(text, 0), "");
    EXPECT_EQ(utf8::prefix(text, 1), "a");
    EXPECT_EQ(utf8::prefix(text, 2), "a\xC3\xA9");
    EXPECT_EQ(utf8::prefix(text, 3), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(utf8::prefix(text, 4), text);
    EXPECT_EQ(utf8::prefix(text, 99), text);
}

TEST(Utf8, LastCharBytes) {
    EXPECT_EQ(utf8::lastCharBytes(""), 0u);
    EXPECT_EQ(utf8::lastCharBytes("ab"), 1u);
    EXPECT_EQ(utf8::lastCharBytes("a\xC3\xA9"), 2u);
    EXPECT_EQ(utf8::lastCharBytes("\xF0\x9F\x98\x80"), 4u);
}

TEST(Utf8, SanitizeDropsMalformedSequences) {
    // Some literals below are split in two because a hex escape swallows every hex digit after it,
    // and b and c are hex digits.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xC3", "a"},  // truncated at the end
        {"a\x80"
         "b",
         "ab"},                      // stray continuation byte
        {"\xC0\xAF", ""},            // overlong '/'
        {"\xED\xA0\x80x", "x"},      // UTF-16 surrogate
        {"\xF4\x90\x80\x80y", "y"},  // above U+10FFFF
        {"\xE2\x82"
         "c",
         "c"},  // sequence cut by an ASCII byte
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::sanitize(c.in), c.out);
}

}  // namespace
