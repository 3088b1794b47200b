// GameScene: the solution search after every board change, the repair of a board without moves,
// and the hint timer with its pulsing markers.
#include "app/Clock.h"
#include "engine/actions/Animate.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "game/BoardRules.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneParts.h"
#include "ui/WidgetFactory.h"

using namespace gamescene;

namespace {
const Matrix matDirect[4] = {Matrix(-1, 0), Matrix(1, 0), Matrix(0, -1), Matrix(0, 1)};
// A repair pass almost always makes a group within a few passes; the cap only matters on a board
// where nothing can be repainted (every plain gem sliding), which the next tick retries.
constexpr int kRepairPasses = 64;
}  // namespace

void GameScene::checkSolution() {
    if (bGameOver) return;
    if (bHintShown) hideHint();
    nIdleSeconds = 0;
    engine::log("hintThread");
    unschedule(&GameScene::hintThread);
    schedule(&GameScene::hintThread, 1.0f);

    clearGemChecked(bSolutionChecked);
    vSolution.clear();
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) {
            vSolution.clear();
            if (!arrGem[x][y]) continue;
            findSameGem(x, y, false);
            if (vSolution.size() >= 3) return;
        }
    vSolution.clear();

    for (int pass = 0; pass < kRepairPasses && vSolution.size() < 3; pass++)
        if (!repairPass()) break;
    if (vSolution.size() < 3) vSolution.clear();
}

bool GameScene::repairPass() {
    std::vector<Matrix> a, b;
    int parity = static_cast<int>(gameRandom() % 2);
    for (int x = parity; x < 7; x += 2) {
        a.clear();
        for (int y = 0; y < 8; y++) {
            Gem* gem = arrGem[x][y];
            if (gem && gem->getType() == TYPE_NORMAL && gem->getStatus() == STATUS_NORMAL)
                a.push_back(Matrix(x, y));
            if (a.empty()) continue;
            Matrix c = a[gameRandom() % a.size()];
            b.push_back(c);
            int counts[5] = {0, 0, 0, 0, 0};
            for (const Matrix& d : matDirect) {
                int nx = c.x + d.x, ny = c.y + d.y;
                if (isInPlay(nx, ny)) counts[arrGem[nx][ny]->getGemColor()] += 1;
            }
            int random = static_cast<int>(gameRandom() % 5);
            arrGem[c.x][c.y]->changeColor(static_cast<GemColor>(repairColor(counts, random)));
        }
    }
    clearGemChecked(bSolutionChecked);
    for (const Matrix& c : b) {
        vSolution.clear();
        findSameGem(c.x, c.y, false);
        if (vSolution.size() >= 3) return true;
    }
    vSolution.clear();
    return !b.empty();
}

void GameScene::hintThread(float) {
    if (!bRunning) return;
    // A repair that could not finish (every gem sliding) is retried here.
    if (vSolution.size() < 3) {
        checkSolution();
        return;
    }
    if (nIdleSeconds == 5) {
        unschedule(&GameScene::hintThread);
        showHint();
        nIdleSeconds = 0;
    } else {
        nIdleSeconds += 1;
    }
}

void GameScene::showHint() {
    if (vSolution.size() < 3) checkSolution();
    bHintShown = true;
    float s = getFitScale();
    for (const Matrix& m : vSolution) {
        auto* marker = sprite("Images/Game/Effect/hint", posGem[m.x][m.y].x, posGem[m.x][m.y].y, this, 9, 3);
        marker->setOpacity(128);
        marker->runAction(engine::RepeatForever::create(
            sequence({engine::ScaleTo::create(0.5f, 1.5f * s), engine::ScaleTo::create(0.1f, s)})));
        vHintSprites.push_back(marker);
    }
}

void GameScene::hideHint() {
    bHintShown = false;
    for (engine::Sprite* marker : vHintSprites) {
        marker->stopAllActions();
        marker->removeFromParentAndCleanup(true);
    }
    vHintSprites.clear();
}
