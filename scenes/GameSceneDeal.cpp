// GameScene: cell points, the zig-zag deal, the start of play, and the collapse and refill that
// every clearing ends with.
#include <cmath>

#include "app/Clock.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/SecondTick.h"
#include "engine/base/Log.h"
#include "game/BoardRules.h"
#include "game/GameBoardManager.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneParts.h"
#include "ui/WidgetFactory.h"

using namespace gamescene;

// Sets up a game's board and keeps it full. Setup computes the cell centres, resets the counters
// and starts the timer, then a scheduled step deals one gem per call along the zig-zag path; the
// call after the last gem starts play. From then on each clearing drops the gems above the gaps,
// scores the crushed ones and fills the tops of the columns. Random choices draw on the game's own
// sequence, so adding, dropping or reordering a draw changes how a recorded game replays.
float GEM_BOARD_X = 320.0f;
float GEM_BOARD_Y = 516.0f;

bool GameScene::inBoard(int x, int y) { return cellOnBoard(x, y); }

void GameScene::getZigZagGemMat() {
    for (const Matrix& m : zigZagCells()) vZigZag.push_back(m);
}

// mInputs.startSecond must be set before this runs, as the end second is computed from it: a game
// begun at cycle second 20 ends 89 seconds later.
void GameScene::initGame() {
    engine::Size size = visibleSize();
    float s = getFitScale();
    // Cells are 85 design pixels apart around the board's centre, with row 0 at the bottom. At
    // width 640 and fit scale 1, cell (0, 0) is at 320 - 3 * 85 = 65 and 516 - 3.5 * 85 = 218.5.
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            posGem[x][y] = engine::Vec2(GEM_BOARD_X * (size.width / 640) + ((x - 3.5f) + 0.5f) * 85 * s,
                                        GEM_BOARD_Y + ((y - 4) + 0.5f) * 85 * s);

    clearGemChecked(bChecked);
    clearGemChecked(bSolutionChecked);
    bRunning = false;
    vSolution.clear();
    vFound.clear();
    vExplode.clear();
    nIdleSeconds = 0;
    bHintShown = false;
    nScore = 0;
    nGem = 0;
    // From the second the inputs began with, which a replay has too.
    nEndSecond = mInputs.startSecond + (GAME_END_SECOND - GameTime::cyclePosition(mInputs.startSecond));
    nEnergy = 0;
    bBonusMode = false;
    nPendingEffects = 0;
    nCombo = 0;
    nLastCrushSecond = 0;
    updateGemEnergy(0);

    // The timer runs from the build, not from the end of the deal, so that the end second is
    // never late, whatever the deal is doing then.
    engine::log("timeThread");
    SecondTick::start(this, [this](int cycleSecond) { onGameSecond(cycleSecond); });

    getZigZagGemMat();
    nArrangedGems = 0;
    engine::log("arragngeGemThread");
    schedule(&GameScene::arrangeGemThread, 0.01f);

    queuePowerups();
}

void GameScene::arrangeGemThread(float) {
    if (nArrangedGems == BOARD_CELLS) {
        unschedule(&GameScene::arrangeGemThread);
        startGame();
        return;
    }
    GameBoardManager* board = GameBoardManager::getInstance();
    GemColor color;
    // Checked for each gem, so a list that is missing or too short falls back to random colours
    // just for the cells it does not cover.
    if (board->bLoaded && static_cast<int>(board->vColors.size()) > nArrangedGems) {
        color = board->vColors[nArrangedGems];
    } else {
        // Not the board every other player has: this game cannot count.
        color = static_cast<GemColor>(gameRandom() % 5);
        // One random gem is enough; the deal does not set this back if later colours come from the
        // seed.
        bSharedBoard = false;
        showNoSeedNotice();
    }
    const Matrix& cell = vZigZag[nArrangedGems];
    arrGem[cell.x][cell.y] = Gem::createGem(this, cell.x, cell.y, color, false, 1);
    nArrangedGems += 1;
}

void GameScene::startGame() {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            if (arrGem[x][y]) arrGem[x][y]->setTouchable(true);
    // May repaint gems, and so draw random numbers, before the powerup shuffle below does.
    checkSolution();
    bRunning = true;
    nIdleSeconds = 0;
    engine::log("hintThread");
    schedule(&GameScene::hintThread, 1.0f);
    engine::log("energyThread");
    schedule(&GameScene::energyThread, 0.5f);
    if (!g_vPowerUp.empty()) {
        int n = static_cast<int>(g_vPowerUp.size());
        for (int i = 0; i < n; i++) {
            int j = static_cast<int>(gameRandom() % n);
            swap(g_vPowerUp[i], g_vPowerUp[j]);
        }
        engine::log("powerupThread");
        schedule(&GameScene::powerupThread, 5.0f);
    }
}

// Expects the crushed gems to be marked STATUS_EXPLODED. It does not search for moves, so
// vSolution may be out of date until checkSolution runs.
void GameScene::collapseAndRefill() {
    engine::Vec2 crushed;
    int crushedCells = 0;
    for (int x = 0; x < 7; x++) {
        int count = 0;
        for (int y = 0; y < 8; y++) {
            Gem* gem = arrGem[x][y];
            if (gem && gem->getStatus() == STATUS_EXPLODED) {
                count += 1;
                crushed = crushed + posGem[x][y];
                crushedCells += 1;
                gem->removeGem();
                arrGem[x][y] = nullptr;
            } else if (count > 0) {
                // count is the number of gaps below, so the target cell is already empty. With
                // rows 2 and 3 crushed, row 4 drops to 2 and row 7 to 5.
                swap(arrGem[x][y - count], arrGem[x][y]);
                if (Gem* fallen = arrGem[x][y - count]) {
                    fallen->setMatrixPos(x, y - count);
                    fallen->moveToMyPos();
                }
            }
        }
        if (count > 0) {
            // Counted per column: 2 crushed gems give 6 energy and 4 points, or 8 points in bonus
            // mode.
            nEnergy += 3 * count;
            nScore += bBonusMode ? count * 4 : count * 2;
            nGem += count;
            for (int i = 0; i < count; i++) {
                // New gems take the emptied top rows from the lowest up: for a count of 2, rows 6
                // and 7.
                int y = 8 - count + i;
                GemColor color = static_cast<GemColor>(gameRandom() % 5);
                Gem* gem = Gem::createGem(this, x, y, color, true, 1);
                arrGem[x][y] = gem;
                gem->moveToMyPos();
            }
        }
    }
    // Placed at the mean centre of the crushed cells, and called after the scoring because it
    // shows the points gained since the last crush.
    if (crushedCells > 0) showCrushScore(crushed * (1.0f / static_cast<float>(crushedCells)));
}

// Empties the board without scoring or refilling it.
void GameScene::removeAllGems() {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            if (arrGem[x][y]) {
                arrGem[x][y]->removeGem();
                arrGem[x][y] = nullptr;
            }
}
