// The score graph's numbers: which scores fill which slots, the top, where the points and the
// running average sit, and value ticks that agree with the points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "scenes/StatisticGraph.h"

namespace {

using G = StatisticGraph;

float yOf(float value, float top) { return value * G::HEIGHT / top + G::BOTTOM; }

TEST(StatisticGraphTest, ThreeScoresFillTheNewestSlots) {
    G g = buildStatisticGraph({100, 200, 300});
    for (int i = 0; i < 47; ++i) EXPECT_EQ(g.slots[i], 0) << i;
    EXPECT_EQ(g.slots[47], 100);
    EXPECT_EQ(g.slots[48], 200);
    EXPECT_EQ(g.slots[49], 300);
    EXPECT_NEAR(g.top, 350, 0.01);
    EXPECT_NEAR(g.scores[49].x, 537.06, 0.01);
    EXPECT_NEAR(g.scores[49].y, 419.7, 0.05);
    EXPECT_FLOAT_EQ(g.scores[0].y, G::BOTTOM);
    // The average of the games played so far: 100, then 150, then 200; flat at 0 before them.
    EXPECT_FLOAT_EQ(g.averages[46].y, G::BOTTOM);
    EXPECT_NEAR(g.averages[47].y, yOf(100, g.top), 0.01);
    EXPECT_NEAR(g.averages[48].y, yOf(150, g.top), 0.01);
    EXPECT_NEAR(g.averages[49].y, yOf(200, g.top), 0.01);
}

TEST(StatisticGraphTest, OnlyTheNewestFiftyOfSixtyArePlotted) {
    std::vector<int> history(60);
    std::iota(history.begin(), history.end(), 1);  // 1..60, oldest first
    G g = buildStatisticGraph(history);
    EXPECT_EQ(g.slots[0], 11);
    EXPECT_EQ(g.slots[49], 60);
    EXPECT_NEAR(g.top, 70, 0.01);
    EXPECT_NEAR(g.averages[49].y, yOf((11 + 60) / 2.0f, g.top), 0.01);
}

TEST(StatisticGraphTest, AHistoryWithoutAPositiveScoreIsAnEmptyGraph) {
    for (const std::vector<int>& history :
         {std::vector<int>{}, std::vector<int>(50, 0), std::vector<int>{0, 0, 0}}) {
        G g = buildStatisticGraph(history);
        EXPECT_TRUE(g.empty());
        EXPECT_TRUE(g.ticks.empty());
        for (const GraphPoint& p : g.scores) EXPECT_TRUE(std::isfinite(p.y));
    }
}

TEST(StatisticGraphTest, ValueTicksForATopOf31000) {
    std::vector<GraphTick> ticks = valueTicks(31000);
    ASSERT_EQ(ticks.size(), 5u);
    const int labels[] = {6000, 12000, 18000, 24000, 30000};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(ticks[j].value, labels[j]);
        EXPECT_NEAR(ticks[j].y, yOf(static_cast<float>(labels[j]), 31000), 0.01);
    }
}

TEST(StatisticGraphTest, EveryTickSitsAtTheHeightOfItsValueOnTheGraphsOwnTop) {
    struct Case {
        std::vector<int> history;
        size_t ticks;
        int highest;
    } cases[] = {
        {{100, 200, 300}, 5, 300},  // top 350: hundreds, 5 ticks
        {{1200, 4100}, 4, 4000},    // top 4783: thousands (odd power), 4 ticks
        {{52000, 800}, 5, 60000},   // top 60666
        {{3}, 3, 3},                // top 3.5: one per unit rather than steps of 0
        {{7}, 5, 5},
    };
    for (const Case& c : cases) {
        G g = buildStatisticGraph(c.history);
        ASSERT_EQ(g.ticks.size(), c.ticks) << c.highest;
        EXPECT_EQ(g.ticks.back().value, c.highest);
        for (const GraphTick& tick : g.ticks) {
            EXPECT_GT(tick.value, 0);
            EXPECT_NEAR(tick.y, yOf(static_cast<float>(tick.value), g.top), 0.02) << tick.value;
            EXPECT_LE(tick.y, G::TOP + 0.01f);
        }
        // The highest score's point is level with a tick of its value when the values agree.
        if (c.highest == *std::max_element(c.history.begin(), c.history.end())) {
            EXPECT_NEAR(g.ticks.back().y, g.scores[49].y, 0.02);
        }
    }
}

}  // namespace
