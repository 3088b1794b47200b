// GameScene: the powerup queue and its placement every 5 s, and the four powerup effects
// (bomb, colour splash, black hole, sort).
#include <algorithm>
#include <cmath>

#include "app/Clock.h"
#include "app/GameState.h"
#include "app/User.h"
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
constexpr float kPi = 3.14159265358979f;

// The pattern must hold as many %s as strings are given; a null b picks the one-string form. A
// longer result is cut at 127 characters.
std::string gemPicture(const char* pattern, const char* a, const char* b = nullptr) {
    char name[128];
    if (b)
        snprintf(name, sizeof name, pattern, a, b);
    else
        snprintf(name, sizeof name, pattern, a);
    return name;
}
}  // namespace

void GameScene::queuePowerups() {
    // The queue starts each game empty, so it always equals the player's stock.
    g_vPowerUp.clear();
    // Kinds go in by ascending value and powerupThread takes from the back, so the highest kind is
    // placed first: a stock of 2, 0, 1, 0 queues 0, 0, 2 and comes out as 2, 0, 0.
    for (int kind = 0; kind < GEM_POWERUP_COUNT; kind++)
        for (int i = 0; i < ME->nPowerup[kind]; i++) g_vPowerUp.push_back(static_cast<GemPowerUp>(kind));
}

// Places at most one powerup per call, and none while five are on the board. That limit is tested
// before the empty queue, so a full board keeps the timer scheduled.
void GameScene::powerupThread(float) {
    if (!bRunning || nPowerupsOnBoard > 4) return;
    if (g_vPowerUp.empty()) {
        unschedule(&GameScene::powerupThread);
        return;
    }
    // The entry is only read here; addPowerUp pops it once a gem has taken it, so a kind that
    // found no spot is tried again on the next call.
    addPowerUp(g_vPowerUp.back());
}

void GameScene::addPowerUp(GemPowerUp kind) {
    std::vector<Matrix> candidates;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) candidates.push_back(Matrix(x, y));
    // The shuffle makes BOARD_CELLS draws whether or not a spot is found. The whole game shares
    // one random sequence, so a different number of draws here would shift all later ones and a
    // replay would no longer match its recording. BOARD_CELLS must not exceed the 56 candidates.
    for (int i = 0; i < BOARD_CELLS; i++) swap(candidates[i], candidates[gameRandom() % BOARD_CELLS]);

    // The second callback answers -1 for a cell out of play, so arrGem is read only where a gem is
    // in play.
    auto spot = findPowerupSpot(
        candidates, [this](int x, int y) { return inArea(&vSolution, x, y); },
        [this](int x, int y) { return isInPlay(x, y) ? static_cast<int>(arrGem[x][y]->getGemColor()) : -1; });
    if (spot) {
        Gem* gem = arrGem[spot->cell.x][spot->cell.y];
        gem->changeColor(static_cast<GemColor>(spot->color));
        gem->setType(TYPE_POWERUP);
        gem->setPowerUp(kind);
        showSpawning(spot->cell.x, spot->cell.y, false);
        nPowerupsOnBoard += 1;
        g_vPowerUp.pop_back();
    }
    checkSolution();
}

// A powerup touch counts towards the combo. Bomb and colour splash first gather the touched gem's
// group into vFound and end in explodResult; black hole and sort start from an empty list, and the
// solution is checked here after them.
void GameScene::powerupTouched(int x, int y) {
    Gem* gem = arrGem[x][y];
    vFound.clear();
    detectBonusMode();
    clearGemChecked(bChecked);
    GemPowerUp kind = gem->getPowerUp();
    if (kind == POWERUP_BOMB || kind == POWERUP_COLOR) {
        findSameGem(x, y, true);
        showPowerupEffect(&vFound, gem);
    } else {
        showPowerupEffect(&vFound, gem);
        checkSolution();
    }
}

void GameScene::showPowerupEffect(std::vector<Matrix>* list, Gem* gem) {
    GemPowerUp kind = gem->getPowerUp();
    GemColor color = gem->getGemColor();
    float s = getFitScale();

    std::string picture = gemPicture("Images/Game/Gem/%s_%s", Gem::getPowerupByString(kind).c_str(),
                                     Gem::getColorByString(color).c_str());
    // A copy of the gem shrinks from five times its size in 0.1 s, then flies for 0.5 s to the
    // energy bar's anchor, its left end. Without a bar the target is the gem's own place.
    auto* flying = sprite(picture, gem->getPositionX(), gem->getPositionY(), this, 11, 3);
    flying->setScale(5 * s);
    engine::Vec2 target =
        sprEnergyBar ? sprEnergyBar->convertToWorldSpaceAR(engine::Vec2()) : gem->getPosition();
    flying->runAction(sequence({engine::ScaleTo::create(0.1f, s), engine::MoveTo::create(0.5f, target),
                                call([this, flying] { removeNode(flying); })}));

    nScore += 10 * (kind + 1);
    nGem += kind + 1;
    // The stock must drop before the label reads it. The label is fitted again because a count
    // that loses a digit changes width.
    ME->removePowerup(kind);
    setLabelNumber(lblPowerup[kind], ME->nPowerup[kind]);
    fitStockLabel(lblPowerup[kind]);

    switch (kind) {
        case POWERUP_BOMB:
            bombEffect(list, gem);
            break;
        case POWERUP_COLOR:
            colorSplashEffect(list, gem);
            break;
        case POWERUP_BLACKHOLE:
            blackHoleEffect(list, gem);
            break;
        case POWERUP_SORT:
            sortEffect(gem);
            break;
        default:
            break;
    }
    // The used gem leaves the count after its effect. A sort has already set the count to 0, and
    // the maximum keeps it from becoming -1.
    nPowerupsOnBoard = std::max(0, nPowerupsOnBoard - 1);
    list->clear();
}

void GameScene::bombEffect(std::vector<Matrix>* list, Gem*) {
    playEffect("Sound/bomb.mp3");
    addAroundGem(list);
    // addAroundGem changes the list in place, so this copy has to come after it.
    vExplode = *list;
    explodResult(EXPLODE_BOMB, true);
}

void GameScene::colorSplashEffect(std::vector<Matrix>* list, Gem* gem) {
    playEffect("Sound/colorsplash.mp3");
    GemColor color = gem->getGemColor();
    engine::Vec2 from = gem->getPosition();
    vExplode = *list;
    auto excluded = [this](int x, int y) { return inArea(&vSolution, x, y) || inArea(&vExplode, x, y); };
    // The centre is drawn until it is free; a board whose every cell is in the group or the
    // solution has no centre, and the repaint is skipped rather than drawing forever.
    bool anyFree = false;
    for (int x = 0; x < 7 && !anyFree; x++)
        for (int y = 0; y < 8 && !anyFree; y++) anyFree = !excluded(x, y);
    if (anyFree) {
        int cx, cy;
        do {
            // Separate statements fix the order of the two draws, x before y, so a replay lands on
            // the same centre.
            cx = static_cast<int>(gameRandom() % 7);
            cy = static_cast<int>(gameRandom() % 8);
        } while (excluded(cx, cy));
        for (const Matrix& m : colorSplashCells(cx, cy, excluded)) {
            Gem* target = arrGem[m.x][m.y];
            // A powerup painted over is no longer on the board.
            if (target->getType() == TYPE_POWERUP) nPowerupsOnBoard = std::max(0, nPowerupsOnBoard - 1);
            target->convertToNormal(color);
            target->moveToMyPos();
        }
        std::string picture = gemPicture("Images/Game/Gem/color_%s", Gem::getColorByString(color).c_str());
        auto* paint = sprite(picture, from.x, from.y, this, 10, 3);
        // The cells have their new colour already; the flying paint is only for show and nothing
        // waits for it.
        paint->runAction(sequence({engine::MoveTo::create(0.5f, arrGem[cx][cy]->getPosition()),
                                   call([this, paint] { removeNode(paint); })}));
    }
    explodResult(EXPLODE_BOMB, true);
}

// Gathers the cells that match the gem's colour, halts the game and sends copies of the gems into
// the hole. The arms finish after 0.1 + 0.3 = 0.4 s and call blackHoleEnd, which sets the game
// running again and explodes the group.
void GameScene::blackHoleEffect(std::vector<Matrix>* list, Gem* gem) {
    playEffect("Sound/blackhole.mp3");
    GemColor color = gem->getGemColor();
    Matrix own = gem->getMatrixPos();
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            if (matches(x, y, color)) list->push_back(Matrix(x, y));
    gem->convertToNormal(color);
    // The gem's own cell is added without a test, so the list is never empty. At least one arm
    // therefore exists to call blackHoleEnd; without that call bRunning would stay false.
    list->push_back(own);
    vExplode = *list;
    vFound = *list;  // disableResult works on vFound; list is vFound itself when called from a touch
    disableResult(true);
    bRunning = false;
    bBlackHoleEnding = false;

    float s = getFitScale();
    engine::Vec2 hole = gem->getPosition();
    auto* ring = sprite("Images/Game/Effect/blackHole_outerRing", hole.x, hole.y, this, 12, 3);
    engine::Size ringSize = ring->getContentSize();
    sprite("Images/Game/Effect/blackHole_hole", ringSize.width / 2, ringSize.height / 2, ring, 10, 5);
    ring->runAction(sequence({engine::ScaleTo::create(0.1f, 0.2f * s), engine::DelayTime::create(0.3f),
                              call([this, ring] { removeNode(ring); })}));

    for (const Matrix& m : vExplode) {
        Gem* sucked = arrGem[m.x][m.y];
        engine::Vec2 at = sucked->getPosition();
        // For a gem straight left of the hole this vector lies along +x, angle 0, and towardsHole
        // is 90; for a gem straight below the hole the angle is 90 degrees and towardsHole is 0.
        engine::Vec2 toHole = hole - at;
        // Rotation is clockwise in degrees; 0 points up (+y) for the arm, whose anchor is its foot.
        float towardsHole = 90.0f - toHole.angle() * 180.0f / kPi;
        std::string copyName =
            gemPicture("Images/Game/Gem/gem_%s", Gem::getColorByString(sucked->getGemColor()).c_str());
        auto* copy = sprite(copyName, at.x, at.y, this, 11, 3);
        char hand[64];
        // Even the choice of picture draws from the game's own sequence, once for the hand and
        // once for the arm of each gem. Dropping or adding a draw would change every later random
        // result of a replay.
        snprintf(hand, sizeof hand, "Images/Game/Effect/blackHole_hand%d",
                 static_cast<int>(gameRandom() % 2) + 1);
        engine::Size copySize = copy->getContentSize();
        auto* handSprite = sprite(hand, copySize.width / 2, copySize.height / 2, copy, 1, 5);
        handSprite->runAction(engine::RotateTo::create(0.1f, towardsHole));
        copy->runAction(
            sequence({engine::MoveTo::create(0.3f, hole), call([this, copy] { removeNode(copy); })}));

        char arm[64];
        snprintf(arm, sizeof arm, "Images/Game/Effect/blackHole_arm%d",
                 static_cast<int>(gameRandom() % 2) + 1);
        auto* armSprite = sprite(arm, hole.x, hole.y, this, 10, 3);
        armSprite->setAnchorPoint(engine::Vec2(0.5f, 0));
        // The arm's foot stands on the hole, so it is turned half round to reach back to the gem:
        // a gem straight left gives 180 + 90 = 270 degrees clockwise, which points left.
        armSprite->setRotation(180.0f + towardsHole);
        float length = armSprite->getContentSize().height;
        // Stretches the arm to the gem's distance: 300 away with a picture 200 high gives 1.5. An
        // empty sprite has no height, and the 1 avoids dividing by zero.
        float stretch = length > 0 ? toHole.length() / length : 1.0f;
        armSprite->setScaleY(stretch);
        armSprite->runAction(
            sequence({engine::DelayTime::create(0.1f), engine::ScaleTo::create(0.3f, s, 0),
                      call([this] { blackHoleEnd(); }), call([this, armSprite] { removeNode(armSprite); })}));
    }
}

void GameScene::blackHoleEnd() {
    // The game can end during the 0.4 s of the effect; setting bRunning again would then undo what
    // timeThread did.
    if (bGameOver) return;
    // Runs once per sucked-in gem; only the first does the work, the others recheck the board.
    if (bBlackHoleEnding) {
        checkSolution();
        return;
    }
    bBlackHoleEnding = true;
    bRunning = true;
    explodResult(EXPLODE_NORMAL, true);
}

void GameScene::sortEffect(Gem* gem) {
    playEffect("Sound/supercube.mp3");
    int rows = static_cast<int>(g_nSuperCube.size());
    // The draw needs at least 9 rows. With fewer (a missing data file) only the used powerup gem
    // turns plain, so it cannot be used twice; the rest of the board stays as it is.
    if (rows < 9) {
        gem->convertToNormal(gem->getGemColor());
        return;
    }
    {
        // Seven consecutive rows are used, row r + x filling column x. With 20 rows r runs from 0
        // to 11 and the last row read is at most 17. Short rows and colours outside 0 to 4 fall
        // back to colour 0.
        int r = static_cast<int>(gameRandom() % (rows - 8));
        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 8; y++) {
                const std::vector<int>& row = g_nSuperCube[r + x];
                int c = y < static_cast<int>(row.size()) ? row[y] : 0;
                if (c < 0 || c > 4) c = 0;
                arrGem[x][y]->convertToNormal(static_cast<GemColor>(c));
                arrGem[x][y]->moveToMyPos();
            }
    }
    // Each gem on the board has just been made plain, so no powerup is left to count.
    nPowerupsOnBoard = 0;
    nPendingEffects = 0;
}
