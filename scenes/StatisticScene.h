// StatisticScene: the signed-in player's statistics from one "CheckUser" request: the rating
// (average score), the best game, all-time averages and totals, and a line graph of the last 50
// games' scores with their running average, on axes labelled from the same top as the points.
#pragma once
#include <string>

#include "engine/math/Color.h"
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine
struct StatisticGraph;

class StatisticScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static StatisticScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void callback(std::string reply);
    // A segment and a dot on the graph's frame, in its pixels.
    void drawLine(float x1, float y1, float x2, float y2, float thickness, int z,
                  const engine::Color3B& color);
    void drawCircle(float x, float y, float scale, int z, const engine::Color3B& color);

    engine::Sprite* sprGraphFrame = nullptr;

    static inline const engine::Color3B kBlue{94, 147, 250};
    static inline const engine::Color3B kYellow{255, 255, 0};
    static inline const engine::Color3B kWhite{255, 255, 255};

protected:
    StatisticScene() = default;

private:
    void drawTextBlock(int average, int best, int bestGems, long long totalScore, long long totalGems,
                       long long games);
    void drawGraph(const StatisticGraph& graph);
    void frameLabel(const std::string& text, float x, float y, int z, float anchorX);

    bool bRequested = false;
};
