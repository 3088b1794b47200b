// GameScene: energy and the special gems it drops, the fireball and plasma effects, the combo,
// bonus mode with its flames, and removeNode, the last step of every effect.
#include <algorithm>

#include "app/Clock.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "engine/actions/Animate.h"
#include "engine/actions/IntervalActions.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Sprite.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneParts.h"
#include "ui/WidgetFactory.h"

using namespace gamescene;

namespace {
// Enough random draws that a board with a few plain gems left still gets its special, and a
// board without any ends the search.
constexpr int kSpecialDraws = 200;
}  // namespace

// Drains 2 per call while the game runs. An energy of 1 ends at -1, which the bar draws as empty.
void GameScene::energyThread(float) {
    if (!bRunning) return;
    if (nEnergy > 0) nEnergy -= 2;
    updateGemEnergy(nEnergy);
}

// At 100 or more the player gets a special gem and the stored energy restarts at 0, while the
// local value is held at 100 so that this call still draws a full bar.
void GameScene::updateGemEnergy(int value) {
    if (value >= 100) {
        showSpawning(-1, -1, true);
        addSpecial();
        value = 100;
        nEnergy = 0;
    }
    // Tested only after the award, so a missing bar picture stops the drawing but not the special
    // gem.
    if (!texEnergy || !sprEnergyFill) return;
    engine::Size full = texEnergy->getContentSize();
    // The picture is cropped, not scaled: a value of 60 shows the left 60 percent, 180 pixels of a
    // picture 300 wide.
    float width = full.width * static_cast<float>(std::max(value, 0)) / 100.0f;
    sprEnergyFill->setSpriteFrame(
        engine::SpriteFrame::createWithTexture(texEnergy, engine::Rect(0, 0, width, full.height)));
}

void GameScene::addSpecial() {
    GemSpecial kind = static_cast<GemSpecial>(gameRandom() % 2);
    // Cells of the current solution and cells out of play are passed over. With a single eligible
    // cell among the 56, the 200 draws still find it about 97 times in 100.
    for (int i = 0; i < kSpecialDraws; i++) {
        int x = static_cast<int>(gameRandom() % 7);
        int y = static_cast<int>(gameRandom() % 8);
        if (inArea(&vSolution, x, y) || !isInPlay(x, y)) continue;
        placeSpecialAt(x, y, kind);
        break;
    }
    checkSolution();
}

// The cell must be in play, since its gem is used without a test; addSpecial checks this first. If
// the gem refuses the type, it gets neither the special kind nor the sparkle.
void GameScene::placeSpecialAt(int x, int y, GemSpecial kind) {
    Gem* gem = arrGem[x][y];
    if (!gem->setType(TYPE_SPECIAL)) return;
    gem->setSpecial(kind);
    showSpawning(x, y, false);
}

// At the bar, x and y are ignored and the sparkle becomes a sibling of the diamond, so the
// diamond's position can be used as it is. Otherwise x and y must be a board cell, and the sparkle
// goes on the scene itself.
void GameScene::showSpawning(int x, int y, bool atBar) {
    auto* sparkle = firstFrameSprite(g_frmSpawning);
    sparkle->setOpacity(200);
    if (atBar) {
        if (!sprEnergyBar || !sprEnergyDiamond) return;
        sparkle->setPosition(sprEnergyDiamond->getPosition());
        sprEnergyBar->addChild(sparkle, 1);
    } else {
        sparkle->setPosition(posGem[x][y]);
        sparkle->setScale(getFitScale());
        addChild(sparkle, 10);
    }
    sparkle->runAction(
        sequence({engine::Animate::create(g_frmSpawning), call([this, sparkle] { removeNode(sparkle); })}));
}

// Works in two steps: the cells are collected and passed through explodResult without animation,
// then showSpecialEffect calls explodResult again about 0.3 s later. nPendingEffects stays raised
// between the two.
void GameScene::specialTouched(int x, int y) {
    GemSpecial kind = arrGem[x][y]->getSpeical();
    detectBonusMode();
    vFound.clear();
    if (kind == SPECIAL_FIREBALL) {
        // Starts at row 1 because the loop over the bottom row adds the cell at row 0 of this
        // column.
        for (int row = 1; row < 8; row++)
            if (isInPlay(x, row)) vFound.push_back(Matrix(x, row));
        for (int col = 0; col < 7; col++)
            if (isInPlay(col, 0)) vFound.push_back(Matrix(col, 0));
        // Added without the isInPlay test, so the touched cell is in the list in any case, and
        // twice if the loops took it too.
        vFound.push_back(Matrix(x, y));
    } else {
        vFound.push_back(Matrix(x, y));
        for (int dx = -2; dx <= 2; dx++)
            for (int dy = -2; dy <= 2; dy++)
                if (inBoard(x + dx, y + dy) && isInPlay(x + dx, y + dy))
                    vFound.push_back(Matrix(x + dx, y + dy));
    }
    nPendingEffects += 1;
    vExplode = vFound;
    vFound.clear();
    explodResult(EXPLODE_NORMAL, false);
    showSpecialEffect(x, y, kind);
}

void GameScene::showSpecialEffect(int x, int y, GemSpecial kind) {
    nScore += 50;
    nGem += 10;
    float s = getFitScale();
    engine::Size size = visibleSize();
    // An end step lowers the pending count (never below zero: a sort may have reset it meanwhile).
    auto endStep = [this](bool animate) {
        nPendingEffects = std::max(0, nPendingEffects - 1);
        explodResult(EXPLODE_NORMAL, animate);
    };
    if (kind == SPECIAL_FIREBALL) {
        playEffect("Sound/fireball.mp3");
        engine::Vec2 bottom = posGem[x][0];
        // This flame falls from the top row to the bottom one and is the only one of the three
        // that runs the end step, so the pending count drops once per fireball.
        auto* a = sprite("Images/Game/Effect/fire", posGem[x][7].x, posGem[x][7].y, this, 10, 1);
        a->setAnchorPoint(engine::Vec2(0.5f, 0.1f));
        a->runAction(sequence({engine::MoveTo::create(0.3f, bottom), call([endStep] { endStep(false); }),
                               call([this, a] { removeNode(a); })}));
        auto* b = sprite("Images/Game/Effect/fire", bottom.x, bottom.y, this, 10, 1);
        b->setAnchorPoint(engine::Vec2(0.5f, 0.1f));
        // Turned clockwise by 90 degrees, the picture's top points right and trails behind the
        // flame as it moves left; the third flame mirrors this. Both travel a full screen width,
        // which takes them past the edge from any column.
        b->setRotation(90);
        b->runAction(sequence({engine::MoveTo::create(0.3f, engine::Vec2(bottom.x - size.width, bottom.y)),
                               call([this, b] { removeNode(b); })}));
        auto* c = sprite("Images/Game/Effect/fire", bottom.x, bottom.y, this, 10, 1);
        c->setAnchorPoint(engine::Vec2(0.5f, 0.1f));
        c->setRotation(-90);
        c->runAction(sequence({engine::MoveTo::create(0.3f, engine::Vec2(bottom.x + size.width, bottom.y)),
                               call([this, c] { removeNode(c); })}));
    } else {
        playEffect("Sound/plasma.mp3");
        auto* ring = sprite("Images/Game/Effect/plasmaRing", posGem[x][y].x, posGem[x][y].y, this, 10, 3);
        auto* rays1 = sprite("Images/Game/Effect/plasmaRays1", 185, 185, ring, 1, 5);
        // The rays turn forever; they end when removeNode takes the ring away together with its
        // children.
        rays1->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.05f, 5)));
        auto* rays2 = sprite("Images/Game/Effect/plasmaRays2", 185, 185, ring, 1, 5);
        rays2->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.05f, -5)));
        ring->setScale(0);
        ring->runAction(
            sequence({engine::ScaleTo::create(0.05f, s), engine::DelayTime::create(0.25f),
                      call([endStep] { endStep(true); }), call([this, ring] { removeNode(ring); })}));
    }
}

namespace {
// Combos count seconds of the corrected clock as of the game's last timer tick: they tick over at
// the same instant for every player, and a replay of the game's inputs counts them the same.
int secondOfMinute(long long correctedSecond) { return static_cast<int>(((correctedSecond % 60) + 60) % 60); }
}  // namespace

void GameScene::detectBonusMode() {
    if (!bBonusMode) {
        int sec = secondOfMinute(nTickSecond);
        // Second 0 counts as 60 here, so a crush at 59 followed by one at 0 gives 60 - 59 = 1 and
        // the combo goes on. A crush at 10 followed by one at 12 gives 2, and the combo restarts
        // at 1.
        int now = sec == 0 ? 60 : sec;
        if (now - nLastCrushSecond > 1) nCombo = 0;
        nCombo += 1;
        // The eleventh crush in a row starts bonus mode. From then on this method leaves nCombo at
        // 11, so the same crush sound repeats until hideFlame resets the count.
        if (nCombo == 11) showFlame();
    }
    char sound[64];
    snprintf(sound, sizeof sound, "Sound/gem_crush_%d.mp3", nCombo);
    playEffect(sound);
    nLastCrushSecond = secondOfMinute(nTickSecond);
}

void GameScene::showFlame() {
    if (bBonusMode) return;
    bBonusMode = true;
    engine::Size size = visibleSize();
    float W = size.width, H = size.height;
    auto* layer = engine::Layer::create();
    addChild(layer, 20);
    pFlame = layer;
    // Returns the sprite so that the caller can flip it: one animation serves both the left and
    // right edges, another the bottom and top.
    auto flame = [layer](engine::Animation* anim, float scale, engine::Vec2 anchor, engine::Vec2 pos) {
        auto* sprite = firstFrameSprite(anim);
        sprite->setOpacity(200);
        sprite->setScale(scale);
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(pos);
        layer->addChild(sprite);
        sprite->runAction(engine::RepeatForever::create(engine::Animate::create(anim)));
        return sprite;
    };
    flame(g_frmVerticalFire, H / 1136, engine::Vec2(0, 0.5f), engine::Vec2(0, H / 2));
    flame(g_frmVerticalFire, H / 1136, engine::Vec2(1, 0.5f), engine::Vec2(W, H / 2))->setFlippedX(true);
    flame(g_frmHorizontaFire, W / 640, engine::Vec2(0.5f, 0), engine::Vec2(W / 2, 0));
    flame(g_frmHorizontaFire, W / 640, engine::Vec2(0.5f, 1), engine::Vec2(W / 2, H))->setFlippedY(true);
    // Bonus mode lasts as long as this delay, 5 s. The layer runs the action that removes it,
    // which removeNode allows for.
    layer->runAction(sequence({engine::DelayTime::create(5.0f), call([this, layer] { hideFlame(layer); })}));
}

void GameScene::hideFlame(engine::Node* flame) {
    bBonusMode = false;
    pFlame = nullptr;
    removeNode(flame);
    // The next bonus mode needs eleven new crushes.
    nCombo = 0;
}

void GameScene::removeNode(engine::Node* node) {
    // Keep the node alive until its own removal is done: removing the last child or stopping
    // the action that called us must not free it under our feet.
    node->retain();
    // A copy, because removing a child changes the node's own list during the loop.
    std::vector<engine::Node*> children = node->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        engine::Node* child = *it;
        if (child->getChildrenCount() > 0) {
            // Goes down into the child first, so actions on deeper nodes are stopped too.
            removeNode(child);
        } else {
            child->stopAllActions();
            child->removeFromParentAndCleanup(true);
        }
    }
    node->stopAllActions();
    node->removeFromParentAndCleanup(true);
    // Balances the retain above, but gives the reference up later, when the action that called
    // this has returned.
    node->autorelease();
}
