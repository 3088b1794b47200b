// StatisticScene: the request, the text block and the graph.
#include "scenes/StatisticScene.h"

#include <cmath>
#include <cstdio>

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "scenes/StatisticGraph.h"
#include "ui/FittedLabel.h"
#include "ui/NavigateView.h"
#include "ui/WidgetFactory.h"

namespace {

// Shows a player's statistics from a single server request. init builds the background, the graph
// frame and the navigation, onEnter sends the request, and callback turns the reply into a text
// block and a graph. The text lies on the scene in design coordinates, while the graph's lines,
// dots and labels are children of the frame and use the pixel coordinates that buildStatisticGraph
// delivers. Until a good reply arrives the frame stays empty.
engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

// Horizontal stretch of the screen divided by its vertical stretch: 1.5 times the design width and
// 1.2 times its height give 1.25. Items in the frame multiply their vertical scale by it; at the
// design's proportions it is 1 and changes nothing.
float ratioXY() {
    const engine::Size size = visibleSize();
    return (size.width / DESIGN_WIDTH) / (size.height / DESIGN_HEIGHT);
}

// The pattern must hold exactly one %lld, because the value is passed as long long; callers' ints
// are widened. Text beyond 95 characters is cut off.
std::string format(const char* pattern, long long value) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The scores of "ma", oldest first; elements that are not integers are skipped.
std::vector<int> readHistory(const rapidjson::Document& doc) {
    // A reply without the list leaves this empty, which the graph later shows as "No scores yet".
    std::vector<int> history;
    if (const rapidjson::Value* list = jsonArray(doc, "ma")) {
        for (const rapidjson::Value& v : list->GetArray()) {
            // IsInt also rejects fractions and numbers beyond 32 bits. A skipped entry leaves no
            // gap: the scores around it move together.
            if (v.IsInt())
                history.push_back(v.GetInt());
            else
                engine::log("StatisticScene: a history entry that is not a score was skipped");
        }
    }
    return history;
}

}  // namespace

engine::Scene* StatisticScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (StatisticScene* layer = create()) scene->addChild(layer);
    return scene;
}

StatisticScene* StatisticScene::create() {
    return engine::makeAutoreleased(new StatisticScene(), [](StatisticScene* s) { return s->init(); });
}

bool StatisticScene::init() {
    if (!engine::Layer::init()) return false;
    setName("StatisticScene");
    SCENEID = SCENE_STATISTIC;
    CURRENT_LAYER = this;
    const engine::Size size = visibleSize();
    newSprite("Images/Settings/settings_bg", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
    // Kept as a member because every part of the graph is added to it as a child; callback draws
    // nothing without it.
    sprGraphFrame =
        newSprite("Images/Statistic/sprGraphFrame", size.width / 2, getY(462), this, 0, SCALE_FIT);
    NavigateView::createWithLayer(this, -1, -1, 1, 0, -1);
    NavigateView::eBack = BACK_MAIN;
    return true;
}

void StatisticScene::onEnter() {
    engine::Layer::onEnter();
    // Asked once the screen is on stage: a reply that came before would be dropped.
    if (bRequested) return;
    // Entering the stage again does not ask again, so the labels and lines are not drawn a second
    // time on top of the first.
    bRequested = true;
    HttpTools::requestGet(urlCheckUser(playerClientKey()), this,
                          static_cast<HttpCallback>(&StatisticScene::callback));
}

void StatisticScene::onExit() {
    // The next scene may have registered its own layer in its init before this one leaves, so the
    // pointer is cleared only if it still names this layer.
    if (CURRENT_LAYER == this) CURRENT_LAYER = nullptr;
    engine::Layer::onExit();
}

void StatisticScene::callback(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc) || !sprGraphFrame) return;
    // Fields that are missing count as 0, so a new player's reply still fills the whole block.
    const long long games = jsonInt64(doc, "tg").value_or(0);
    drawTextBlock(jsonInt(doc, "av").value_or(0), jsonInt(doc, "bs").value_or(0),
                  jsonInt(doc, "bc").value_or(0), jsonInt64(doc, "ts").value_or(0),
                  jsonInt64(doc, "tc").value_or(0), games);
    drawGraph(buildStatisticGraph(readHistory(doc)));
}

// Places a fixed table of lines in two columns. The per-game figures are whole-number divisions,
// so 1000 points in 3 games show 333, and with no games they show 0 and avoid a division by zero.
void StatisticScene::drawTextBlock(int average, int best, int bestGems, long long totalScore,
                                   long long totalGems, long long games) {
    struct Line {
        std::string text;
        int size;
        int y;
        bool right;
    };
    const Line lines[] = {
        {format("Average Score / Player Rating: %lld", average), 25, 170, false},
        {"Best Game", 25, 760, false},
        {format("Score: %lld", best), 20, 800, false},
        {format("Most gems crushed: %lld", bestGems), 20, 832, false},
        {"All time Average", 25, 874, false},
        {format("Score/Game: %lld", games > 0 ? totalScore / games : 0), 20, 913, false},
        {format("Gems/Game: %lld", games > 0 ? totalGems / games : 0), 20, 948, false},
        {format("Games played: %lld", games), 20, 983, false},
        {"Totals", 25, 874, true},
        {format("Score: %lld", totalScore), 20, 913, true},
        {format("Gems: %lld", totalGems), 20, 948, true},
    };
    for (const Line& line : lines) {
        // On the screen itself the text is as large as the screen is: font size floor(N·fit), unscaled.
        engine::Label* label = newLabel(line.text, "Fonts/ROBOTO-BLACK.TTF", fittedFontSize(line.size),
                                        getX(line.right ? 600 : 40), getY(line.y), this, 0, SCALE_NONE);
        if (!label) continue;
        label->setColor(kWhite);
        // The left column starts at 40 and grows to the right, the right one ends at 600 and grows
        // to the left. With 275 units each they reach 315 and 325, which leaves a gap of 10.
        label->setAnchorPoint(engine::Vec2(line.right ? 1.0f : 0.0f, 0.5f));
        // The two columns share rows: each keeps to its half (the rating line has the width).
        fitLabelWidth(label, (line.y == 170 ? 560 : 275) * visibleSize().width / DESIGN_WIDTH);
    }
}

// Adds a label to the frame, scaled by 1 over the screen's fit factor (0.5 at a fit of 2) and,
// vertically, by ratioXY as well. An anchorX of 0 makes the text start at x, 0.5 centres it there.
void StatisticScene::frameLabel(const std::string& text, float x, float y, int z, float anchorX) {
    engine::Label* label = newFittedLabel(text, 15, x, y, sprGraphFrame, z, kWhite);
    if (!label) return;
    const float fit = getFitScale();
    label->setScaleX(1 / fit);
    label->setScaleY(ratioXY() / fit);
    label->setAnchorPoint(engine::Vec2(anchorX, 0.5f));
}

// Axes, legend and time marks are drawn in any case; curves and value ticks only when there is a
// positive score. The z values put the average (2) over the scores (1) and most labels (3) over
// both.
void StatisticScene::drawGraph(const StatisticGraph& graph) {
    using G = StatisticGraph;
    drawLine(G::LEFT, G::BOTTOM, G::RIGHT, G::BOTTOM, 0.4f, 0, kWhite);
    drawLine(G::LEFT, G::BOTTOM, G::LEFT, G::TOP, 0.4f, 0, kWhite);

    // The legend: a marker in each line's colour before its name.
    const std::pair<float, const char*> legend[] = {{50, "Game Score"}, {200, "Average"}};
    const engine::Color3B legendColors[] = {kBlue, kYellow};
    for (int i = 0; i < 2; ++i) {
        if (engine::Sprite* marker =
                newSprite("Images/Statistic/sprNotify", legend[i].first, 40, sprGraphFrame, 1, SCALE_NONE)) {
            marker->setAnchorPoint(engine::Vec2(0, 0.5f));
            marker->setScaleY(ratioXY());
            marker->setColor(legendColors[i]);
        }
        frameLabel(legend[i].second, legend[i].first + 55, 40, 1, 0);
    }

    if (graph.empty()) {
        // No game with a score yet: the axes and their names, and what is missing.
        frameLabel("No scores yet", (G::LEFT + G::RIGHT) / 2, (G::BOTTOM + G::TOP) / 2, 3, 0.5f);
    } else {
        // The first slot has no predecessor to draw a line from, so its dots are set here and the
        // loop starts at 1: 50 dots and 49 lines per curve.
        drawCircle(graph.scores[0].x, graph.scores[0].y, 0.6f, 1, kBlue);
        drawCircle(graph.averages[0].x, graph.averages[0].y, 0.6f, 2, kYellow);
        for (int i = 1; i < G::SLOTS; ++i) {
            drawLine(graph.scores[i - 1].x, graph.scores[i - 1].y, graph.scores[i].x, graph.scores[i].y, 0.8f,
                     1, kBlue);
            drawLine(graph.averages[i - 1].x, graph.averages[i - 1].y, graph.averages[i].x,
                     graph.averages[i].y, 0.8f, 2, kYellow);
            drawCircle(graph.scores[i].x, graph.scores[i].y, 0.6f, 1, kBlue);
            drawCircle(graph.averages[i].x, graph.averages[i].y, 0.6f, 2, kYellow);
        }
        drawLine(G::LEFT, G::TOP, G::LEFT + 10, G::TOP, 0.4f, 1, kWhite);
        // The ticks normally end below the axis top, which is why the top has its own mark without
        // a label. A best score of 1000 gives a top of about 1167 and ticks at 250, 500, 750 and
        // 1000.
        for (const GraphTick& tick : graph.ticks) {
            drawLine(G::LEFT, tick.y, G::LEFT + 10, tick.y, 0.4f, 1, kWhite);
            frameLabel(format("%lld", tick.value), 65, tick.y, 3, 0);
        }
    }

    frameLabel("Oldest", G::LEFT, 80, 1, 0.5f);
    // Six marks, 497 / 5 = 99.4 pixels or ten slots apart. The inner four read -40, -30, -20 and
    // -10; the outer two carry "Oldest" and "Newest" instead.
    for (int j = 0; j <= 5; ++j) {
        const float x = (G::WIDTH / 5) * static_cast<float>(j) + G::LEFT;
        drawLine(x, G::BOTTOM, x, 93, 0.4f, 1, kWhite);
        if (j >= 1 && j <= 4) frameLabel(format("-%lld", (5 - j) * 10), x, 80, 3, 0.5f);
    }
    frameLabel("Newest", G::RIGHT, 80, 3, 0.5f);
}

// Makes a line out of one small picture: anchored at the middle of its left edge on the first
// point, turned towards the second and stretched to the distance between them.
void StatisticScene::drawLine(float x1, float y1, float x2, float y2, float thickness, int z,
                              const engine::Color3B& color) {
    engine::Sprite* line = newSprite("Images/Statistic/sprLineItem", x1, y1, sprGraphFrame, z, SCALE_NONE);
    if (!line) return;
    line->setAnchorPoint(engine::Vec2(0, 0.5f));
    // The differences run from the end back to the start, so the angle points the wrong way round
    // until 180 is added below. For the horizontal axis dx is -497 and dy 0, which gives -180 and
    // then a rotation of 0.
    const float dx = x1 - x2, dy = y1 - y2;
    float angle = -std::atan2(dy, dx) * 57.29578f;
    if (angle > 180) angle -= 360;
    engine::log("%f", angle);
    line->setRotation(angle + 180);
    const float width = line->getContentSize().width;
    // Length divided by picture width: a picture 10 wide is scaled by 49.7 for a line of 497. A
    // picture without width gets 0 in place of a division by zero.
    line->setScaleX(width > 0 ? std::sqrt(dx * dx + dy * dy) / width : 0);
    line->setScaleY(thickness * ratioXY());
    line->setColor(color);
}

void StatisticScene::drawCircle(float x, float y, float scale, int z, const engine::Color3B& color) {
    engine::Sprite* dot = newSprite("Images/Statistic/sprCircleItem", x, y, sprGraphFrame, z, SCALE_NONE);
    if (!dot) return;
    dot->setScaleX(scale);
    // Uses the same vertical correction as drawLine, so dots and lines keep matching proportions.
    dot->setScaleY(scale * ratioXY());
    dot->setColor(color);
}
