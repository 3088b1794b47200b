// GameScene: touches, the group search, the refusal feedback and explodResult, the one step
// every kind of clearing goes through.
#include "engine/director/Director.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneParts.h"

namespace {
// Neighbour order of every search and ring: left, right, down, up.
const Matrix matDirect[4] = {Matrix(-1, 0), Matrix(1, 0), Matrix(0, -1), Matrix(0, 1)};
}  // namespace

// Both listeners are kept in members because removeTouchListener needs the same pointers to
// unregister them.
void GameScene::addTouchListener() {
    pTouchListener = listenForTouches(true, 30);
    pKeyListener = listenForKeys();
}

void GameScene::removeTouchListener() {
    if (pTouchListener) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(pTouchListener);
        pTouchListener = nullptr;
    }
    if (pKeyListener) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(pKeyListener);
        pKeyListener = nullptr;
    }
}

bool GameScene::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // A replay takes its touches from the stream only.
    if (!bRunning || bReplaying) return true;
    recordTouch(engine::Node::convertViewToWorld(touch->getLocationInView()));
    return true;
}

// Cells are scanned column by column and the search stops at the first hit, so one point touches
// at most one gem. If the boxes of (2, 5) and (3, 0) both hold the point, (2, 5) wins.
void GameScene::touchAt(const engine::Vec2& point) {
    if (!bRunning) return;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) {
            Gem* gem = arrGem[x][y];
            if (gem && gem->isTouchable() && gem->getBoundingBox().containsPoint(point)) {
                gemTouched(x, y);
                return;
            }
        }
}

// A moving gem still counts, so a group can include gems that have not settled; specials and
// power-ups fail on their type.
bool GameScene::isInPlay(int x, int y) const {
    Gem* gem = gemAt(x, y);
    if (!gem || gem->getType() != TYPE_NORMAL) return false;
    GemStatus st = gem->getStatus();
    return st == STATUS_NORMAL || st == STATUS_MOVING;
}

bool GameScene::matches(int x, int y, GemColor color) const {
    return isInPlay(x, y) && arrGem[x][y]->getGemColor() == color;
}

void GameScene::gemTouched(int x, int y) {
    if (!bRunning) return;
    Gem* gem = arrGem[x][y];
    if (!gem) return;
    switch (gem->getType()) {
        case TYPE_SPECIAL:
            specialTouched(x, y);
            return;
        case TYPE_POWERUP:
            powerupTouched(x, y);
            return;
        default:
            break;
    }
    // The marks must be reset before the search, which skips marked cells; addAroundGem then reads
    // the marks this search leaves.
    clearGemChecked(bChecked);
    vFound.clear();
    findSameGem(x, y, true);
    // vFound stays filled here because disableResult walks it to find the refused gems.
    if (vFound.size() < 3) {
        disableResult(false);
        return;
    }
    // The ring goes by the bonus mode as it stood before detectBonusMode, while the explode mode
    // below goes by its value afterwards.
    if (bBonusMode) addAroundGem(&vFound);
    vExplode = vFound;
    vFound.clear();
    detectBonusMode();
    explodResult(bBonusMode ? EXPLODE_FIRE : EXPLODE_NORMAL, true);
}

// Recursive flood fill over same-coloured neighbours, diagonals excluded. The start cell is taken
// untested, so it must hold a gem. Marking a cell before recursing lists it once and ends the
// recursion. With a row (2, 3), (3, 3), (4, 3) touched in the middle, the list becomes (3, 3), (2,
// 3), (4, 3).
void GameScene::findSameGem(int x, int y, bool forTouch) {
    std::vector<Matrix>& list = forTouch ? vFound : vSolution;
    bool(&marks)[7][8] = forTouch ? bChecked : bSolutionChecked;
    list.push_back(Matrix(x, y));
    marks[x][y] = true;
    GemColor color = arrGem[x][y]->getGemColor();
    for (const Matrix& d : matDirect) {
        int nx = x + d.x, ny = y + d.y;
        // inBoard has to come first, since it keeps the marks lookup within the array.
        if (inBoard(nx, ny) && !marks[nx][ny] && matches(nx, ny, color)) findSameGem(nx, ny, forTouch);
    }
}

void GameScene::clearGemChecked(bool marks[7][8]) {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) marks[x][y] = false;
}

bool GameScene::inArea(std::vector<Matrix>* list, int x, int y) {
    // Off the board counts as inside, so false means a real cell that is not in the list.
    if (!inBoard(x, y)) return true;
    for (const Matrix& m : *list)
        if (m.x == x && m.y == y) return true;
    return false;
}

void GameScene::addAroundGem(std::vector<Matrix>* list) {
    // The size is fixed before anything is appended, which keeps the ring one cell deep. A row of
    // three away from the edges gains up to 8 neighbours, making 11.
    size_t n = list->size();
    for (size_t i = 0; i < n; i++) {
        // Copied, not referenced: push_back below may move the vector's storage.
        Matrix c = (*list)[i];
        for (const Matrix& d : matDirect) {
            int nx = c.x + d.x, ny = c.y + d.y;
            if (!inBoard(nx, ny) || bChecked[nx][ny]) continue;
            Gem* gem = arrGem[nx][ny];
            if (!gem) continue;
            GemStatus st = gem->getStatus();
            if (st != STATUS_NORMAL && st != STATUS_MOVING) continue;
            if (gem->getPowerUp() != POWERUP_NONE || gem->getSpeical() != SPECIAL_NONE) continue;
            list->push_back(Matrix(nx, ny));
            bChecked[nx][ny] = true;
        }
    }
}

void GameScene::disableResult(bool hide) {
    nCombo = 0;
    for (const Matrix& m : vFound)
        if (Gem* gem = arrGem[m.x][m.y]) gem->disableGem(hide);
}

void GameScene::explodResult(GemExplodeMode mode, bool animate) {
    // An effect that ends after the game is over finds the board already gone.
    if (bGameOver) return;
    for (const Matrix& m : vExplode)
        if (Gem* gem = arrGem[m.x][m.y]) gem->explode(mode, animate);
    // While effects are pending the cells stay in vExplode and nothing falls; a call that finds
    // none pending collapses the board, and only then looks for a solution on the refilled one.
    if (nPendingEffects < 1) {
        collapseAndRefill();
        checkSolution();
        vExplode.clear();
    }
}
