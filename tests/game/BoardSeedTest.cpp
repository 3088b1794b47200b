// The seed read from the "GetGame" reply and the colours and background derived from it.
#include "game/BoardSeed.h"

#include <gtest/gtest.h>

namespace {

// Checks the path from reply to board: readSeedDigits takes the digits at a fixed offset,
// boardColorsFromDigits turns them into colours 0 to 4, and backgroundNumber derives the
// background from those colours.
std::string replyWithSeed(const std::string& seed) {
    // {"s":"OK","seed":"...  puts the seed at offset 19
    std::string head = "{\"s\":\"OK\",\"g\":\"12\":\"";
    // Cuts or pads the head so that the seed starts exactly at SEED_OFFSET.
    head.resize(SEED_OFFSET, ' ');
    return head + seed + "\"}";
}

TEST(BoardSeed, ExampleSeedGivesTheFiveBlocksAndBackground13) {
    int d[SEED_DIGITS];
    ASSERT_TRUE(readSeedDigits(replyWithSeed("12345678901234567"), d));
    // The values are modulo 5 in blocks of 17: the digits, their squares, then products with the
    // digit one and two places on, wrapping round; the last four use three places on. Index 35,
    // for example, is 2 * 3 = 6, which gives 1.
    std::vector<int> expected = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 1, 4, 4, 1, 0, 1, 4,
                                 4, 1, 0, 1, 4, 4, 1, 0, 1, 4, 2, 1, 2, 0, 0, 2, 1, 2, 0, 0, 2, 1, 2, 0,
                                 0, 2, 2, 3, 3, 0, 4, 0, 3, 3, 0, 4, 0, 3, 3, 0, 4, 0, 1, 4, 4, 0, 3, 3};
    std::vector<int> colors = boardColorsFromDigits(d);
    EXPECT_EQ(colors, expected);
    EXPECT_EQ(backgroundNumber(colors), 13);
}

TEST(BoardSeed, AllZerosIsAllBlueWithBackground1) {
    int d[SEED_DIGITS];
    ASSERT_TRUE(readSeedDigits(replyWithSeed("00000000000000000"), d));
    std::vector<int> colors = boardColorsFromDigits(d);
    EXPECT_EQ(colors, std::vector<int>(BOARD_COLORS, 0));
    EXPECT_EQ(backgroundNumber(colors), 1);
}

TEST(BoardSeed, SquaresOnlyGiveColours014) {
    for (int digit = 0; digit <= 9; digit++) {
        int d[SEED_DIGITS];
        for (int& x : d) x = digit;
        std::vector<int> colors = boardColorsFromDigits(d);
        // Indexes 17 to 33 hold the squares: 7 * 7 = 49 gives 4, and no square leaves 2 or 3
        // modulo 5.
        for (int i = 17; i < 34; i++) EXPECT_TRUE(colors[i] == 0 || colors[i] == 1 || colors[i] == 4);
    }
}

TEST(BoardSeed, MalformedRepliesAreRefusedAndLeaveDigitsAlone) {
    struct Case {
        const char* name;
        std::string reply;
    };
    const Case cases[] = {
        {"empty", ""},
        {"too short by one", replyWithSeed("1234567890123456").substr(0, SEED_OFFSET + 16)},
        {"letter inside", replyWithSeed("12345678a01234567")},
        {"quote at the end", replyWithSeed("1234567890123456\"")},
        {"minus sign", replyWithSeed("-2345678901234567")},
    };
    for (const Case& c : cases) {
        int d[SEED_DIGITS];
        // The known fill exposes partial writes: the letter case starts with eight good digits,
        // yet none of them may reach d.
        for (int& x : d) x = 7;
        EXPECT_FALSE(readSeedDigits(c.reply, d)) << c.name;
        for (int x : d) EXPECT_EQ(x, 7) << c.name;
    }
}

TEST(BoardSeed, BackgroundWithoutBoardIs1AndAlwaysInRange) {
    EXPECT_EQ(backgroundNumber({}), 1);
    // One colour is too few to choose by, so it gives 1 like an empty board.
    EXPECT_EQ(backgroundNumber({4}), 1);
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 5; b++) {
            int n = backgroundNumber({a, b});
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 30);
        }
    EXPECT_EQ(backgroundNumber({4, 4}), 15);
}

}  // namespace
