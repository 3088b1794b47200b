// Names people can trust: which names share a key (letter case in any script, encodings of one
// character), which share a skeleton (look-alikes), which characters a new name or tagline may
// not carry, and how the migration gives old players their keys.
#include <gtest/gtest.h>

#include "server/src/Names.h"

using namespace lustrax::server;

namespace {

struct Pair {
    const char* a;
    const char* b;
    bool same;
};

}  // namespace

TEST(NameKey, LetterCaseAndEncodingNeverMakeTwoNames) {
    const Pair pairs[] = {
        {"\xc3\x89mile", "\xc3\xa9MILE", true},   // Émile, éMILE
        {"\xc3\x89mile", "E\xcc\x81mile", true},  // É as E and a combining accent
        {"\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1", "\xce\xa3\xce\x9f\xce\xa6\xce\x8a\xce\x91",
         true},                                          // Σοφία ΣΟΦΊΑ
        {"\xce\xbf\xcf\x82", "\xce\xbf\xcf\x83", true},  // final and plain sigma
        {"Stra\xc3\x9f"
         "e",
         "STRASSE", true},                                                               // ß folds to ss
        {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", "\xd0\xb8\xd0\x92\xd0\x90\xd0\x9d", true},  // Иван иВАН
        {"\xef\xbc\xa1nn", "ann", true},                                                 // a full-width A
        {"Ann", "ANN", true},
        {"Ann", "Anna", false},
        {"\xc3\x89mile", "Emile", false},  // an accent is a different letter
        {"\xd0\x90nn", "Ann", false},      // a Cyrillic А is not a Latin A (see skeletons)
    };
    for (const Pair& p : pairs) EXPECT_EQ(nameKey(p.a) == nameKey(p.b), p.same) << p.a << " / " << p.b;
    EXPECT_EQ(nameKey("Alice"), "alice");
    EXPECT_EQ(nameKey("\xff"
                      "ab"),
              "\xff"
              "ab");  // not UTF-8: kept as it is
}

TEST(NameSkeleton, LookAlikesShareOne) {
    const Pair pairs[] = {
        {"Bill", "BiII", true},                               // capital i for small L
        {"Oliver", "0liver", true},                           // zero for O
        {"Bill", "B1ll", false},                              // a one is not an i
        {"Pavel", "P\xd0\xb0vel", true},                      // Cyrillic а
        {"paypal", "P\xd0\x90YP\xd0\x90L", true},             // Cyrillic А, and another case
        {"\xce\x9f\xce\xbc\xce\xb5\xcf\x81", "Omep", false},  // Ομερ: only partly alike
        {"Bob", "Rob", false},
        {"Bill", "Will", false},
        {"\xe5\xb1\xb1\xe7\x94\xb0", "\xe5\xb1\xb1\xe6\x9c\xac", false},  // 山田 山本
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(nameSkeleton(p.a) == nameSkeleton(p.b), p.same) << p.a << " / " << p.b;
    // Skeletons follow the name as written ("I" looks like "l"); the key covers letter case.
    EXPECT_NE(nameSkeleton("\xc3\x89mile"), nameSkeleton("\xc3\xa9MILE"));
}

TEST(VisibleText, InvisibleAndDirectionChangingCharactersAreRefused) {
    struct Case {
        const char* text;
        bool refused;
    } cases[] = {
        {"Ann Lee", false},
        {"Jos\xc3\xa9 Mar\xc3\xad"
         "a",
         false},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", false},  // 日本語
        {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", false},      // שלום: right-to-left letters are fine
        {"\xf0\x9f\x98\x80", false},                      // 😀
        {"\xe2\x9d\xa4\xef\xb8\x8f", false},              // ❤️ with its variation selector
        {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
         false},  // a family emoji
        {"\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xa5\xf3\xa0\x81\xae\xf3\xa0\x81\xa7"
         "\xf3\xa0\x81\xbf",
         false},                    // the flag of England (tags)
        {"Bob\xe2\x80\x8b", true},  // zero-width space
        {"A\xe2\x80\x8d"
         "b",
         true},                   // a joiner between letters
        {"a\xef\xb8\x8f", true},  // a variation selector on a letter
        {"\xe2\x80\xae"
         "evil",
         true},  // right-to-left override
        {"ab\xe2\x81\xa6"
         "c",
         true},  // a directional isolate
        {"A\xe2\x80\x8f"
         "b",
         true},  // right-to-left mark
        {"a\xc2\xad"
         "b",
         true},  // soft hyphen
        {"a\xc2\xa0"
         "b",
         true},                       // no-break space
        {"\xe3\x85\xa4", true},       // Hangul filler
        {"e\xcc\x81\xcc\x81", true},  // the same accent twice
        {"x\xf3\xa0\x81\xa1", true},  // a tag outside a flag
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkVisibleName(c.text).has_value(), c.refused) << c.text;
        EXPECT_EQ(checkVisibleTagline(c.text).has_value(), c.refused) << c.text;
    }
    EXPECT_NE(checkVisibleName("a\xe2\x80\x8b").value_or("").find("name"), std::string::npos);
    EXPECT_NE(checkVisibleTagline("a\xe2\x80\x8b").value_or("").find("tagline"), std::string::npos);
}

TEST(AssignNameKeys, TheFirstToRegisterKeepsTheKeyAndTheLaterOnesStillHaveOne) {
    std::vector<NameClash> clashes;
    auto keys = assignNameKeys(
        {{1, "\xc3\x89mile"}, {2, "Bill"}, {3, "\xc3\xa9MILE"}, {4, "BiII"}, {5, "Zo\xc3\xab"}}, clashes);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].key, nameKey("\xc3\x89mile"));
    EXPECT_EQ(keys[2].key, nameKey("\xc3\x89mile") + "\n3");
    EXPECT_EQ(keys[2].skeleton, nameSkeleton("\xc3\xa9MILE"));  // nobody else looks like this
    EXPECT_EQ(keys[3].key, nameKey("BiII"));                    // its own key, a borrowed look
    EXPECT_EQ(keys[3].skeleton, nameSkeleton("Bill") + "\n4");
    EXPECT_EQ(keys[4].key, nameKey("Zo\xc3\xab"));
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_EQ(clashes[0].id, 3);
    EXPECT_EQ(clashes[0].otherId, 1);
    EXPECT_EQ(clashes[0].otherName, "\xc3\x89mile");
    EXPECT_FALSE(clashes[0].lookAlike);
    EXPECT_EQ(clashes[1].id, 4);
    EXPECT_EQ(clashes[1].otherId, 2);
    EXPECT_TRUE(clashes[1].lookAlike);
}
