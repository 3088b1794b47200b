// GameScene: what the player sees of the score while playing (the counter in the top bar's upper
// strip and a short "+N" rising from every crush), and the line that tells a game dealt without
// the server's seed cannot count.
#include <cstdio>

#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneParts.h"
#include "ui/WidgetFactory.h"

using namespace gamescene;

namespace {

const char* const kFont = "Fonts/ROBOTO-BLACK.TTF";
const char* const kNoSeed = "No server board: this game does not count";
// The upper strip of the bar picture (640 by 154) is free of the energy bar and the timer.
constexpr float kStripY = 127;
constexpr float kRiseSeconds = 0.7f;

// Text drawn at the screen's size on a bar scaled by fit, so it stays sharp.
engine::Label* barLabel(const std::string& text, int size, engine::Node* bar, const engine::Color3B& color) {
    const float fit = getFitScale();
    engine::Label* label =
        newLabel(text, kFont, static_cast<int>(size * fit), 320, kStripY, bar, 2, SCALE_NONE);
    if (!label) return nullptr;
    label->setScale(1 / fit);
    label->setColor(color);
    return label;
}

}  // namespace

void GameScene::createScoreView() {
    if (!sprTopBar) return;
    lblScore = barLabel("SCORE 0", 28, sprTopBar, engine::Color3B(255, 255, 255));
    if (lblScore) lblScore->setName("score");
    nScoreOnLabel = 0;
    // Every change of the score shows, whichever mechanism made it.
    schedule([this](float) { showScore(); }, "scoreView", 0);
}

void GameScene::showScore() {
    if (!lblScore || nScoreOnLabel == nScore) return;
    nScoreOnLabel = nScore;
    char text[32];
    std::snprintf(text, sizeof text, "SCORE %d", nScore);
    lblScore->setString(text);
}

void GameScene::showCrushScore(const engine::Vec2& where) {
    const int gained = nScore - nScoreAtLastCrush;
    nScoreAtLastCrush = nScore;
    if (gained <= 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "+%d", gained);
    const float fit = getFitScale();
    // Above the gems and their effects; it holds its colour for the first half of its rise.
    engine::Label* label =
        newLabel(text, kFont, static_cast<int>(42 * fit), where.x, where.y, this, 20, SCALE_NONE);
    if (!label) return;
    label->setColor(engine::Color3B(255, 255, 255));
    label->setName("crushScore");
    label->runAction(
        sequence({engine::Spawn::create({engine::MoveBy::create(kRiseSeconds, engine::Vec2(0, 60 * fit)),
                                         sequence({engine::DelayTime::create(kRiseSeconds / 2),
                                                   engine::FadeOut::create(kRiseSeconds / 2)})}),
                  engine::RemoveSelf::create()}));
}

void GameScene::showNoSeedNotice() {
    if (lblNoSeed || !sprBottomBar) return;
    lblNoSeed = barLabel(kNoSeed, 22, sprBottomBar, engine::Color3B(255, 225, 120));
    if (lblNoSeed) lblNoSeed->setName("noSeed");
}
