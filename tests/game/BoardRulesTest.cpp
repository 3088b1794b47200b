// Deal order, colour splash walk, powerup placement search and the repair's colour choice.
#include "game/BoardRules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ZigZag, MatchesTheDealTable) {
    // index of each cell, rows from 7 (top) down to 0
    const int table[8][7] = {
        {34, 35, 45, 46, 52, 53, 55}, {21, 33, 36, 44, 47, 51, 54}, {20, 22, 32, 37, 43, 48, 50},
        {10, 19, 23, 31, 38, 42, 49}, {9, 11, 18, 24, 30, 39, 41},  {3, 8, 12, 17, 25, 29, 40},
        {2, 4, 7, 13, 16, 26, 28},    {0, 1, 5, 6, 14, 15, 27},
    };
    std::vector<Matrix> cells = zigZagCells();
    ASSERT_EQ(cells.size(), 56u);
    for (int i = 0; i < 56; i++) {
        const Matrix& c = cells[i];
        EXPECT_EQ(table[7 - c.y][c.x], i) << "cell (" << c.x << "," << c.y << ")";
    }
}

TEST(ColorSplash, OpenBoardCollectsFirstSquareThenFiveOfTheNext) {
    // At (3, 4) nothing excluded: the 3x3 square gives 9, the 5x5 square then 5 more.
    std::vector<Matrix> cells = colorSplashCells(3, 4, [](int, int) { return false; });
    ASSERT_EQ(cells.size(), 14u);
    std::vector<Matrix> expected = {{2, 3}, {2, 4}, {2, 5}, {3, 3}, {3, 4}, {3, 5}, {4, 3},
                                    {4, 4}, {4, 5}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}};
    EXPECT_EQ(cells, expected);
}

TEST(ColorSplash, CornerOverlapCollectsInnerCellsAgain) {
    // At (0, 0): the 3x3 square holds 4 board cells, the 5x5 square 9 (4 of them again), then one
    // from the 7x7 square.
    std::vector<Matrix> cells = colorSplashCells(0, 0, [](int, int) { return false; });
    ASSERT_EQ(cells.size(), 14u);
    EXPECT_EQ(cells[0], (Matrix{0, 0}));
    EXPECT_EQ(cells[4], (Matrix{0, 0}));
    EXPECT_EQ(cells[13], (Matrix{0, 0}));
    std::set<std::pair<int, int>> distinct;
    for (auto& c : cells) distinct.insert({c.x, c.y});
    EXPECT_EQ(distinct.size(), 9u);
}

TEST(ColorSplash, ExcludedCellsAreSkippedAndTheWalkEnds) {
    // Everything but (6, 7) excluded: the walk ends by its examined-cell counter.
    std::vector<Matrix> cells = colorSplashCells(0, 0, [](int x, int y) { return !(x == 6 && y == 7); });
    for (auto& c : cells) EXPECT_EQ(c, (Matrix{6, 7}));
    // All excluded: nothing, and it still ends.
    EXPECT_TRUE(colorSplashCells(3, 3, [](int, int) { return true; }).empty());
}

struct TestBoard {
    int color[7][8];
    std::set<std::pair<int, int>> solution;
    TestBoard() {
        // A board without any two side neighbours of one colour.
        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 8; y++) color[x][y] = (x + 2 * y) % 5;
    }
    bool inSolution(int x, int y) const { return !cellOnBoard(x, y) || solution.count({x, y}); }
    int colorAt(int x, int y) const { return cellOnBoard(x, y) ? color[x][y] : -1; }
};

std::optional<PowerupSpot> search(const TestBoard& b, std::vector<Matrix> candidates) {
    return findPowerupSpot(
        candidates, [&](int x, int y) { return b.inSolution(x, y); },
        [&](int x, int y) { return b.colorAt(x, y); });
}

TEST(PowerupPlacement, EachShapeIsFoundWithThePairsColour) {
    struct Case {
        const char* shape;
        Matrix a, b;
    };
    const Case cases[] = {
        {"vertical", {2, 5}, {2, 4}},
        {"above then above-right", {2, 4}, {3, 4}},
        {"above-right then right", {3, 4}, {3, 3}},
        {"horizontal", {3, 3}, {4, 3}},
    };
    for (const Case& c : cases) {
        TestBoard b;
        b.color[c.a.x][c.a.y] = 4;
        b.color[c.b.x][c.b.y] = 4;
        b.color[2][3] = 0;
        auto spot = search(b, {{2, 3}});
        ASSERT_TRUE(spot) << c.shape;
        EXPECT_EQ(spot->cell, (Matrix{2, 3})) << c.shape;
        EXPECT_EQ(spot->color, 4) << c.shape;
    }
}

TEST(PowerupPlacement, SolutionCellsAndEdgesAbandonTheCandidate) {
    TestBoard b;
    b.color[2][5] = b.color[2][4] = 4;  // vertical pair above (2, 3)
    b.color[5][1] = b.color[6][1] = 3;  // horizontal pair right of (4, 1)
    b.solution = {{2, 4}};
    // (2, 3) is abandoned for its pair in the solution; (6, 0) for its pair off the board;
    // (4, 1) is then taken.
    auto spot = search(b, {{2, 3}, {6, 0}, {4, 1}});
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->cell, (Matrix{4, 1}));
    EXPECT_EQ(spot->color, 3);
    // The candidate itself in the solution is skipped.
    b.solution = {{4, 1}};
    EXPECT_FALSE(search(b, {{4, 1}}));
}

TEST(PowerupPlacement, ACandidateThatFitsNoShapeEndsTheWalk) {
    TestBoard b;
    b.color[5][1] = b.color[6][1] = 3;
    // (1, 1) has all pairs on the board and none matching: the walk stops before (4, 1).
    EXPECT_FALSE(search(b, {{1, 1}, {4, 1}}));
}

TEST(RepairColor, MostCommonNeighbourWinsLowerOnTieRandomOtherwise) {
    const int none[5] = {0, 0, 0, 0, 0};
    const int one[5] = {0, 0, 0, 1, 0};
    const int tie[5] = {0, 2, 0, 2, 1};
    EXPECT_EQ(repairColor(none, 3), 3);
    EXPECT_EQ(repairColor(one, 0), 3);
    EXPECT_EQ(repairColor(tie, 0), 1);
}

}  // namespace
