// Slots, points, running average and value ticks of the score graph.
#include "scenes/StatisticGraph.h"

#include <cmath>

namespace {

float xAt(int i) {
    return (StatisticGraph::WIDTH / StatisticGraph::SLOTS) * static_cast<float>(i) + StatisticGraph::LEFT;
}

float yAt(float value, float top) { return value * StatisticGraph::HEIGHT / top + StatisticGraph::BOTTOM; }

}  // namespace

std::vector<GraphTick> valueTicks(float top) {
    std::vector<GraphTick> ticks;
    if (!(top >= 1)) return ticks;
    const int n = static_cast<int>(static_cast<double>(std::log(top)) / std::log(10.0));
    int k = n % 2 == 0 ? 5 : 4;
    const double power = std::pow(10.0, n);
    const int maximum = static_cast<int>(power * static_cast<int>(top / power));
    // A top below 5 or 4 would give steps of 0: one tick per unit instead.
    if (maximum < k) k = maximum;
    // Each tick stands at its own label's value: where the step does not divide the maximum
    // (50 in 4 steps, 8 in 5) the label is what is rounded, so it must not move away from it.
    const int step = maximum / k;
    for (int j = 1; j <= k; ++j) {
        const int value = j * step;
        ticks.push_back({yAt(static_cast<float>(value), top), value});
    }
    return ticks;
}

StatisticGraph buildStatisticGraph(const std::vector<int>& history) {
    StatisticGraph g;
    const int m = static_cast<int>(history.size());
    for (int i = 0; i < StatisticGraph::SLOTS; ++i)
        g.slots[i] = i < StatisticGraph::SLOTS - m ? 0 : history[i - StatisticGraph::SLOTS + m];

    float largest = 0;
    for (int v : g.slots)
        if (static_cast<float>(v) > largest) largest = static_cast<float>(v);
    g.top = largest * 1.1666666f;
    if (g.empty()) return g;

    // The running average counts the games played (positive scores) only, so an empty slot
    // before the first game does not halve the first game's average.
    float sum = 0;
    int count = 0;
    for (int i = 0; i < StatisticGraph::SLOTS; ++i) {
        const float v = static_cast<float>(g.slots[i]);
        if (g.slots[i] > 0) {
            sum += v;
            ++count;
        }
        g.scores[i] = {xAt(i), yAt(v, g.top)};
        g.averages[i] = {xAt(i), yAt(count > 0 ? sum / static_cast<float>(count) : 0, g.top)};
    }
    g.ticks = valueTicks(g.top);
    return g;
}
