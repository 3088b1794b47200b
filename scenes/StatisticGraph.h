// The numbers behind the statistics screen's score graph, apart from drawing: the 50 history
// slots (oldest first, newest in slot 49, 0 where there is no game), the value top, the blue
// score points, the yellow running average and the value axis' ticks. Coordinates are pixels of
// the graph's frame picture (origin bottom-left); the plot runs from x 50 to 547 and y 100 to 473.
#pragma once
#include <array>
#include <vector>

struct GraphPoint {
    float x = 0;
    float y = 0;
};

struct GraphTick {
    float y = 0;
    int value = 0;
};

struct StatisticGraph {
    static constexpr int SLOTS = 50;
    static constexpr float LEFT = 50, RIGHT = 547, BOTTOM = 100, TOP = 473;
    static constexpr float WIDTH = 497, HEIGHT = 373;

    std::array<int, SLOTS> slots{};
    // 7/6 of the largest slot; 0 when no slot holds a positive score (nothing is plotted then).
    float top = 0;
    std::array<GraphPoint, SLOTS> scores{};
    // The average of the games so far (positive scores), 0 before the first game.
    std::array<GraphPoint, SLOTS> averages{};
    // Built from the same top as the points, so each label sits at the height its value has.
    std::vector<GraphTick> ticks;

    bool empty() const { return top <= 0; }
};

// At most the newest 50 scores are used, oldest first.
StatisticGraph buildStatisticGraph(const std::vector<int>& history);
// The value axis for a top: k ticks (5 for an even power of ten, 4 for an odd one, fewer when
// the axis maximum is smaller than that) up to the top's leading digit times its power of ten.
std::vector<GraphTick> valueTicks(float top);
