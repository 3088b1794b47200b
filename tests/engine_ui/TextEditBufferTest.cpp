// Text field editing rules: the limit counts characters (composed, NFC), never cuts one in half,
// and the text stays clean UTF-8 on one line.
#include <gtest/gtest.h>

#include "engine/ui/TextEditBuffer.h"

namespace {

using namespace engine;

TEST(TextEditBuffer, LimitCountsMultiByteCharactersAsOne) {
    TextEditBuffer b;
    b.setMaxLength(3);
    b.append(b.insertable("\xC3\xA9"));                         // é
    b.append(b.insertable("\xE2\x82\xAC\xF0\x9F\x98\x80xyz"));  // € 😀 then three more
    EXPECT_EQ(b.text(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(b.length(), 3u);
    EXPECT_EQ(b.insertable("a"), "");
}

TEST(TextEditBuffer, DeletesWholeCharacters) {
    TextEditBuffer b;
    b.setText("a\xF0\x9F\x98\x80");
    EXPECT_EQ(b.lastChar(), "\xF0\x9F\x98\x80");
    b.removeLast();
    EXPECT_EQ(b.text(), "a");
    b.removeLast();
    b.removeLast();  // on empty: nothing
    EXPECT_EQ(b.text(), "");
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(b.lastChar(), "");
}

TEST(TextEditBuffer, InputStopsAtLineBreakAndDropsMalformedBytes) {
    TextEditBuffer b;
    EXPECT_EQ(b.insertable("ab\ncd"), "ab");
    EXPECT_EQ(b.insertable("x\xC3y"), "xy");
    b.setText("one\ntwo");
    EXPECT_EQ(b.text(), "onetwo");
}

TEST(TextEditBuffer, ShorterLimitCutsExistingText) {
    TextEditBuffer b;
    b.setText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");  // Привет
    EXPECT_EQ(b.length(), 6u);
    b.setMaxLength(2);
    EXPECT_EQ(b.text(), "\xD0\x9F\xD1\x80");
    EXPECT_EQ(b.length(), 2u);
}

// Characters are counted as they are shown: a letter and a combining accent typed apart compose
// into one, and a text made of decomposed letters fits the limit its letters fit.
TEST(TextEditBuffer, CountsComposedCharacters) {
    const std::string eAcute = "e\xCC\x81";  // e + U+0301
    TextEditBuffer b;
    b.setMaxLength(3);
    b.append(b.insertable("ab"));
    b.append(b.insertable("e"));
    EXPECT_EQ(b.length(), 3u);
    EXPECT_EQ(b.insertable("\xCC\x81"), "\xCC\x81") << "the accent composes with the e";
    b.append(b.insertable("\xCC\x81"));
    EXPECT_EQ(b.text(), "ab\xC3\xA9");
    EXPECT_EQ(b.length(), 3u);
    EXPECT_EQ(b.insertable("x"), "");
    b.removeLast();
    EXPECT_EQ(b.text(), "ab");

    TextEditBuffer field;
    field.setMaxLength(24);
    std::string decomposed;
    for (int i = 0; i < 24; ++i) decomposed += eAcute;  // 48 code points, 24 characters
    field.append(field.insertable(decomposed + eAcute));
    EXPECT_EQ(field.length(), 24u);
    std::string composed;
    for (int i = 0; i < 24; ++i) composed += "\xC3\xA9";
    EXPECT_EQ(field.text(), composed);
    field.setText(decomposed);
    EXPECT_EQ(field.text(), composed);
}

}  // namespace
