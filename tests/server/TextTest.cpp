// The server's pure rules: query decoding, UTF-8 and the text rules, the JSON writer, the
// schedule arithmetic, seeds, client keys, sign-in proofs and the league rule.
#include <gtest/gtest.h>

#include "server/src/Api.h"
#include "server/src/Crypto.h"
#include "server/src/Schedule.h"
#include "server/src/Text.h"

using namespace lustrax::server;

// Checks the server's rules that need no database or network: each test feeds fixed inputs to a
// function and compares the result, mostly at the edges where the answer changes. Mind the two
// senses of the checks: checkName and checkEmail return something that is true when the text is
// refused, while isAcceptableImageUrl is true when it is accepted. The crypto tests share a
// fixture that sets up the library once and holds a fixed secret, so that seeds and proofs can be
// repeated.
TEST(Params, DecodeEscapesAndKeepThePlusSign) {
    auto p = parseParams("n=a%20b%26c&e=x+y%2b&empty=&flag&n=second");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at("n"), "a b&c");  // the first of repeated names wins
    // A bare + stays a plus and is not read as a space, and %2b decodes to one too, so x+y%2b
    // becomes x+y+.
    EXPECT_EQ(p->at("e"), "x+y+");
    EXPECT_EQ(p->at("empty"), "");
    EXPECT_EQ(p->at("flag"), "");
    // An empty query is valid and has no parameters; only a broken one gives no result.
    EXPECT_EQ(parseParams("")->size(), 0u);
    EXPECT_EQ(parseParams("a=%e2%9c%93")->at("a"), "\xe2\x9c\x93");
}

TEST(Params, RefuseBrokenEscapes) {
    // One bad escape, in a name or in a value, refuses the whole query instead of dropping that
    // parameter.
    for (const char* bad : {"a=%", "a=%4", "a=%zz", "%g1=x", "a=b%2"}) EXPECT_FALSE(parseParams(bad)) << bad;
}

TEST(Utf8, AcceptsTextAndRefusesBrokenSequences) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xc3\xa9", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xc3", false},              // cut short
        {"\xc0\xaf", false},          // overlong '/'
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xff", false},
        {"a\x80z", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST(Tagline, IsTrimmedFreedOfControlsAndCutAtTwentyCharacters) {
    // The literal with \x7f is split because a hex escape swallows every hex digit after it, and
    // the d that follows is one.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  hello  ", "hello"},
        {"a\tb\nc\x7f"
         "d",
         "abcd"},
        {"12345678901234567890XYZ", "12345678901234567890"},
        {"1234567890123456789 X", "1234567890123456789"},  // cut, then trimmed again
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},  // 21 -> 20, whole characters
        {"\xc2\x85x", "x"},                                                                    // a C1 control
        {"", ""},
    };
    for (const auto& c : cases) {
        auto got = cleanTagline(c.in);
        ASSERT_TRUE(got) << c.in;
        EXPECT_EQ(*got, c.out) << c.in;
    }
    // Broken UTF-8 is refused, not repaired, unlike control characters, which are simply taken
    // out.
    EXPECT_FALSE(cleanTagline("bad \xff"));
}

TEST(Names, Rules) {
    EXPECT_FALSE(checkName("Alice"));
    EXPECT_FALSE(checkName("J\xc3\xbcrgen M\xc3\xbcller"));
    // Quotes and semicolons are allowed in names; the storage has to keep them as plain text.
    EXPECT_FALSE(checkName("O'Brien; DROP TABLE"));
    EXPECT_TRUE(checkName(""));
    EXPECT_TRUE(checkName(" Alice"));
    EXPECT_TRUE(checkName("Ali\nce"));
    EXPECT_TRUE(checkName("\xff\xfe"));
    // 24 characters is the limit, so 25 is the first length refused.
    EXPECT_TRUE(checkName(std::string(25, 'a')));
    EXPECT_FALSE(checkName(std::string(24, 'a')));
}

// Letters typed as a base letter and a combining accent are the characters they show: counted,
// stored and cut as the composed form.
TEST(Names, AndTaglinesCountComposedCharacters) {
    const std::string e = "e\xcc\x81", composed = "\xc3\xa9";  // e + U+0301, and U+00E9
    EXPECT_EQ(toNfc("Zoe\xcc\x88"), "Zo\xc3\xab");
    EXPECT_EQ(toNfc("plain"), "plain");
    // toNfc has no way to report an error, so it hands broken input back unchanged.
    EXPECT_EQ(toNfc("bad \xff"), "bad \xff") << "not UTF-8: left for the checks to refuse";
    std::string name, shown;
    for (int i = 0; i < 24; ++i) name += e, shown += composed;
    EXPECT_FALSE(checkName(name)) << "24 characters typed as 48 code points";
    // One more pair makes 25 composed characters.
    EXPECT_TRUE(checkName(name + e));
    std::string tagline, kept;
    for (int i = 0; i < 21; ++i) tagline += e;
    for (int i = 0; i < 20; ++i) kept += composed;
    EXPECT_EQ(cleanTagline(tagline), kept) << "cut after the 20th character, never inside one";
}

TEST(Emails, AndPictureUrlsAndCountries) {
    EXPECT_FALSE(checkEmail("a@b.org"));
    for (const char* bad : {"", "ab.org", "@b.org", "a@", "a@b@c", "a b@c.org"})
        EXPECT_TRUE(checkEmail(bad)) << bad;
    // The empty address is accepted.
    for (const char* good : {"", "https://img.example.org/a.png", "http://x/y?z=1"}) {
        EXPECT_TRUE(isAcceptableImageUrl(good)) << good;
    }
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "https://", "https:///x",
                            "http://a b", "ftp://x/y", "http://x/\"onload"}) {
        EXPECT_FALSE(isAcceptableImageUrl(bad)) << bad;
    }
    // Well formed but 1110 characters long, so only its length can refuse it.
    EXPECT_FALSE(isAcceptableImageUrl("https://x/" + std::string(1100, 'a')));
    EXPECT_EQ(normaliseCountry("de"), "DE");
    EXPECT_FALSE(normaliseCountry("D1"));
    EXPECT_FALSE(normaliseCountry("DEU"));
}

TEST(Numbers, ParseOnlyWholeDecimals) {
    EXPECT_EQ(parseInt("123"), 123);
    EXPECT_EQ(parseInt("-5"), -5);
    // The twenty nines do not fit in 64 bits. They must give no value, not a wrapped or clamped
    // one.
    for (const char* bad : {"", "12a", " 1", "1.5", "99999999999999999999", "+1"})
        EXPECT_FALSE(parseInt(bad)) << bad;
}

TEST(Json, EscapesWhatJsonNeeds) {
    std::string j =
        JsonObject().str("a", "q\"b\\s\n\x01").num("n", -3).strings("l", {"x", "y"}).nums("m", {}).done();
    EXPECT_EQ(j, R"({"a":"q\"b\\s\n\u0001","n":-3,"l":["x","y"],"m":[]})");
}

TEST(Schedule, CycleSecondsMatchTheClients) {
    // The client's rule: epoch seconds mod 120, plus 120 at 25 and below.
    for (std::int64_t s : {0LL, 25LL, 26LL, 80LL, 109LL, 119LL, 1797993971LL, 1797993999LL}) {
        int expected = static_cast<int>(s % 120);
        if (expected <= 25) expected += 120;
        // For s = 25 the second is 145, so the game must be -1 for -1 * 120 + 145 to give 25
        // again. The extra 999 ms must not round the second up.
        CyclePoint p = cyclePoint(s * 1000 + 999);
        EXPECT_EQ(p.second, expected) << s;
        EXPECT_EQ(p.game * 120 + p.second, s) << s;
        EXPECT_EQ(p.msInSecond, 999);
    }
    // One game runs from its second 26 to 145, then the next one starts.
    EXPECT_EQ(cyclePoint(145'999).game, cyclePoint(26'000).game);
    // 145,999 ms is the last millisecond of game 0. At 146,000 the second is 146 - 120 = 26, and
    // game 1 begins.
    EXPECT_EQ(cyclePoint(146'000).game, cyclePoint(26'000).game + 1);
}

TEST(Schedule, WindowsOfOneGame) {
    const std::int64_t g = 1000, base = g * 120 * 1000;
    // Seconds here run up to 145, past the 120 of a cycle, and still belong to game g.
    auto at = [&](int second) { return cyclePoint(base + second * 1000LL); };
    EXPECT_EQ(seedGame(at(26)), g);
    EXPECT_EQ(seedGame(at(110)), g);
    // From second 111 the seed is already the next game's, while scores for g are still accepted
    // until 129.
    EXPECT_EQ(seedGame(at(111)), g + 1);
    EXPECT_EQ(seedGame(at(140)), g + 1);
    EXPECT_EQ(postingGame(at(107)), -1);
    EXPECT_EQ(postingGame(at(108)), g);
    EXPECT_EQ(postingGame(at(129)), g);
    EXPECT_EQ(postingGame(at(130)), -1);
    EXPECT_EQ(resultsGame(at(130)), g);
    EXPECT_EQ(resultsGame(at(145)), g);
    // While scores for g are still coming in, the results are those of the game before.
    EXPECT_EQ(resultsGame(at(108)), g - 1);
}

class CryptoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initCrypto(); }
    Secret secret{std::string(32, 's')};
};

TEST_F(CryptoTest, SeedsAreSeventeenDigitsFixedPerGameAndSecret) {
    std::string s1 = boardSeed(secret, 42);
    EXPECT_EQ(s1.size(), 17u);
    EXPECT_EQ(s1.find_first_not_of("0123456789"), std::string::npos);
    // A second Secret with equal bytes gives the same seed: it depends on the content, not on the
    // object, and so survives a restart.
    EXPECT_EQ(boardSeed(Secret(std::string(32, 's')), 42), s1);
    EXPECT_NE(boardSeed(secret, 43), s1);
    EXPECT_NE(boardSeed(Secret(std::string(32, 't')), 42), s1);
}

TEST_F(CryptoTest, ClientKeysAreRandomHexAndOnlyTheirHashIsKept) {
    std::string a = newClientKey(), b = newClientKey();
    EXPECT_TRUE(looksLikeClientKey(a));
    EXPECT_NE(a, b);
    EXPECT_EQ(hashClientKey(a), hashClientKey(a));
    EXPECT_EQ(hashClientKey(a).size(), 64u);
    EXPECT_EQ(hashClientKey(a).find(a), std::string::npos);
    EXPECT_FALSE(looksLikeClientKey("ABCDEF0123456789ABCDEF0123456789"));
    EXPECT_FALSE(looksLikeClientKey("abc"));
}

TEST_F(CryptoTest, PasswordsAreArgon2id) {
    std::string h = hashPassword("correct horse");
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(h.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(verifyPassword(h, "correct horse"));
    EXPECT_FALSE(verifyPassword(h, "correct horsE"));
}

TEST_F(CryptoTest, ProofsNameTheirPlayerExpireAndCannotBeForged) {
    std::string proof = makeProof(secret, 7, "Alice", 5000);
    auto c = checkProof(secret, proof, 4000);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->playerId, 7);
    // The proof was made for Alice but carries the lower-case key, so a check does not depend on
    // how the name was typed.
    EXPECT_EQ(c->nameKey, "alice");
    EXPECT_FALSE(checkProof(secret, proof, 5001));                        // expired
    EXPECT_FALSE(checkProof(Secret(std::string(32, 'x')), proof, 4000));  // another server's secret
    std::string tampered = makeProof(secret, 8, "Alice", 5000);
    // Takes player 8's part before the dot and joins it to the dot and signature of player 7's
    // proof.
    tampered = tampered.substr(0, tampered.find('.')) + proof.substr(proof.find('.'));
    EXPECT_FALSE(checkProof(secret, tampered, 4000));  // someone else's payload under Alice's signature
    EXPECT_FALSE(checkProof(secret, "", 0));
    // Has the right shape with its one dot, but must be refused without an exception.
    EXPECT_FALSE(checkProof(secret, "garbage.garbage", 0));
}

TEST(League, UnratedUntilFiveGamesThenByRating) {
    // Four games are one too few, so even a huge rating stays in league 0.
    EXPECT_EQ(Api::leagueFor(4, 100000), 0);
    struct Case {
        std::int64_t rating;
        int league;
    } cases[] = {{0, 1}, {399, 1}, {400, 2}, {799, 2}, {800, 3}, {1400, 4}, {2199, 4}, {2200, 5}, {99999, 5}};
    // Five games are the fewest that count. The ratings sit on both sides of the steps at 400, 800
    // and 2200.
    for (const auto& c : cases) EXPECT_EQ(Api::leagueFor(5, c.rating), c.league) << c.rating;
    EXPECT_EQ(Api::ratingOf({}), 0);
    // The mean, 601 / 3 = 200.33, cut to a whole number; no scores at all give 0 instead of a
    // division by zero.
    EXPECT_EQ(Api::ratingOf({100, 200, 301}), 200);
}
