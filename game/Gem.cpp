// Gem: textures, animations and the gem's own operations.
#include "game/Gem.h"

#include <cstdio>
#include <vector>

#include "engine/actions/Animate.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "ui/WidgetFactory.h"

// Loads the shared gem pictures and animations and runs the life of a gem on the board. A gem is
// created above its cell, slides into it, may be recoloured or made special, and ends by
// exploding, being hidden or being removed. Cell points come from posGem and pictures from the
// global tables, so the scene must fill posGem and loadAnimation must run before gems are created.
// Status changes follow the actions: finishing a slide or a grey phase sets the gem back to
// normal, so stopping actions also cancels that change.
engine::Vec2 posGem[BOARD_COLS][BOARD_ROWS];

// Indexed by GemColor; an entry stays null when its file could not be loaded.
engine::Texture* texGem[GEM_COLOR_COUNT] = {};
engine::Texture* texDisableGem[GEM_COLOR_COUNT] = {};
engine::Animation* g_frmGemExplosion = nullptr;
engine::Animation* g_frmGemBombExplosion = nullptr;
engine::Animation* g_frmGemFireModeExplosion = nullptr;
engine::Animation* g_frmSpawning = nullptr;
engine::Animation* g_frmFireBall = nullptr;
engine::Animation* g_frmPlasma = nullptr;
engine::Animation* g_frmHorizontaFire = nullptr;
engine::Animation* g_frmVerticalFire = nullptr;

namespace {

// The pattern must hold exactly one integer conversion; a result beyond 127 characters is cut off.
std::string format(const char* pattern, int number) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, number);
    return buffer;
}

// Replaces a global animation, keeping one reference for the life of the process.
void buildAnimation(engine::Animation*& slot, const char* pattern, const std::vector<int>& numbers,
                    float delay) {
    engine::Animation* animation = engine::Animation::create();
    for (int number : numbers) animation->addSpriteFrameWithFile(format(pattern, number));
    animation->setDelayPerUnit(delay);
    animation->retain();
    // The new animation is complete and retained before the old one goes, so loading again
    // replaces the slot without leaving it empty.
    if (slot) slot->release();
    slot = animation;
}

// Both ends count: range(1, 9) gives nine frame numbers.
std::vector<int> range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

void keepTexture(engine::Texture*& slot, const std::string& file) {
    engine::Texture* texture = engine::TextureCache::getInstance().addImage(file);
    // Retained before the old one is released: the cache may hand back the same texture, which
    // releasing first could destroy.
    if (texture) texture->retain();
    if (slot) slot->release();
    slot = texture;
}

bool validColor(int color) { return color >= 0 && color < GEM_COLOR_COUNT; }

// Keeps a colour outside the table from indexing past it; callers treat null as no picture.
engine::Texture* colorTexture(engine::Texture* const table[], int color) {
    return validColor(color) ? table[color] : nullptr;
}

// The posGem point of a cell; a cell off the board has none, and the gem stays where it is.
bool cellPoint(int col, int row, engine::Vec2& point) {
    if (!cellOnBoard(col, row)) return false;
    point = posGem[col][row];
    return true;
}

// The result is also null for a known mode while loadAnimation has not run.
engine::Animation* explosionFor(GemExplodeMode mode) {
    switch (mode) {
        case EXPLODE_NORMAL:
            return g_frmGemExplosion;
        case EXPLODE_BOMB:
            return g_frmGemBombExplosion;
        case EXPLODE_FIRE:
            return g_frmGemFireModeExplosion;
    }
    return nullptr;
}

}  // namespace

void loadAnimation() {
    engine::log("Loading Animations....");
    buildAnimation(g_frmGemExplosion, "Images/Game/Effect/gem_explosion_normal%d.png", range(1, 9), 0.05f);
    buildAnimation(g_frmGemBombExplosion, "Images/Game/Effect/bomb_explosion%d.png", range(1, 11), 0.05f);
    buildAnimation(g_frmGemFireModeExplosion, "Images/Game/Effect/gem_explosion_firemode%d.png", range(1, 12),
                   0.05f);
    buildAnimation(g_frmSpawning, "Images/Game/Effect/diamond_spawning%d.png", range(1, 9), 0.05f);
    buildAnimation(g_frmFireBall, "Images/Game/Gem/diamond_fireball%d.png", range(1, 8), 0.1f);
    buildAnimation(g_frmPlasma, "Images/Game/Gem/plasmadiamond%d.png", range(1, 8), 0.1f);
    for (int color = 0; color < GEM_COLOR_COUNT; ++color) {
        // The colour's name is part of the file name, so the strings of getColorByString must
        // match the image files.
        std::string name = Gem::getColorByString(static_cast<GemColor>(color));
        keepTexture(texGem[color], "Images/Game/Gem/gem_" + name + ".png");
        keepTexture(texDisableGem[color], "Images/Game/Gem/gem_" + name + "_disable.png");
    }
    // The flames swing forwards and back so that a repeat is smooth.
    buildAnimation(g_frmHorizontaFire, "Images/Game/Effect/horizontal_fire_%d.png", {0, 1, 2, 3, 4, 3, 2, 1},
                   0.2f);
    buildAnimation(g_frmVerticalFire, "Images/Game/Effect/vertical_fire_%d.png", {0, 1, 2, 1}, 0.2f);
}

Gem* Gem::createGem(engine::Node* scene, int x, int y, GemColor color, bool touchable, int zOrder) {
    Gem* gem = new Gem();
    gem->initGem(scene, x, y, color, touchable, zOrder);
    // The pool takes over the reference from new; from then on the parent keeps the gem alive, so
    // with a null scene the caller must retain it.
    gem->autorelease();
    return gem;
}

std::string Gem::getColorByString(GemColor color) {
    switch (color) {
        case COLOR_BLUE:
            return "blue";
        case COLOR_RED:
            return "red";
        case COLOR_YELLOW:
            return "yellow";
        case COLOR_GREEN:
            return "green";
        case COLOR_PINK:
            return "pink";
        default:
            return "";
    }
}

std::string Gem::getPowerupByString(GemPowerUp powerUp) {
    switch (powerUp) {
        case POWERUP_BOMB:
            return "bomb";
        case POWERUP_COLOR:
            return "color";
        case POWERUP_BLACKHOLE:
            return "blackHole";
        case POWERUP_SORT:
            return "sort";
        default:
            return "";
    }
}

Gem* Gem::initGem(engine::Node* scene, int x, int y, GemColor color, bool touchable, int zOrder) {
    eColor = color;
    nCol = x;
    nRow = y;
    pGameScene = scene;

    engine::Texture* texture = colorTexture(texGem, color);
    if (texture) {
        initWithTexture(texture, engine::Rect(engine::Vec2(0, 0), texture->getContentSize()));
    } else {
        // Without a texture the gem is still a working sprite, so the board logic can go on.
        init();
    }

    engine::Vec2 cell;
    float startX = cellPoint(x, y, cell) ? cell.x : 0.0f;
    setPosition(startX, getY(200));  // drops from near the top into its cell
    engine::Node::setScale(getFitScale());
    if (scene) scene->addChild(this, zOrder);
    setTouchable(touchable);
    // Leaves the gem in STATUS_MOVING, so a new gem becomes STATUS_NORMAL when its slide ends.
    moveToMyPos();
    return this;
}

bool Gem::setType(GemType type) {
    // The way back to a plain gem is convertToNormal.
    if (eType != TYPE_NORMAL) return false;
    eType = type;
    return true;
}

void Gem::setSpecial(GemSpecial special) {
    // Recorded before the picture is looked up, so the gem counts as special even when the frames
    // are missing. The type is separate and is set through setType.
    eSpecial = special;
    engine::Animation* animation = special == SPECIAL_FIREBALL ? g_frmFireBall
                                   : special == SPECIAL_PLASMA ? g_frmPlasma
                                                               : nullptr;
    if (!animation || animation->getFrameCount() == 0) return;
    changeTexture(animation->getFrames()[0]->getTexture());
    // Runs until stopAllActions, which explode and convertToNormal call.
    runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
}

void Gem::setPowerUp(GemPowerUp powerUp) {
    ePowerUp = powerUp;
    std::string file =
        "Images/Game/Gem/" + getPowerupByString(powerUp) + "_" + getColorByString(eColor) + ".png";
    changeTexture(engine::TextureCache::getInstance().addImage(file));
}

void Gem::moveToMyPos() {
    if (pMoveAction) {
        // The old slide must go first: its end step would clear pMoveAction and report
        // STATUS_NORMAL while the new slide is still running.
        stopAction(pMoveAction.get());
        pMoveAction.reset();
    }
    eStatus = STATUS_MOVING;
    // The default for a cell off the board: the gem slides to where it already is, and the status
    // still returns to normal.
    engine::Vec2 target = getPosition();
    cellPoint(nCol, nRow, target);
    engine::Action* slide =
        engine::Sequence::create(engine::MoveTo::create(0.1f, target), engine::CallFunc::create([this] {
                                     pMoveAction.reset();
                                     eStatus = STATUS_NORMAL;
                                 }));
    pMoveAction = slide;
    runAction(slide);
}

void Gem::disableGem(bool hide) {
    eStatus = STATUS_DISABLED;
    if (hide) {
        // No timer is started on this path, so the gem stays disabled until another call changes
        // it.
        bTouchable = false;
        setVisible(false);
        return;
    }
    changeTexture(colorTexture(texDisableGem, eColor));
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), engine::CallFunc::create([this] {
                                           // The colour is read when the delay ends, so a change
                                           // made during the grey phase is the one shown.
                                           changeTexture(colorTexture(texGem, eColor));
                                           eStatus = STATUS_NORMAL;
                                       })));
}

void Gem::explode(GemExplodeMode mode, bool animate) {
    engine::Animation* animation = explosionFor(mode);
    if (animate && pGameScene && animation && animation->getFrameCount() > 0) {
        engine::Sprite* effect = engine::Sprite::createWithSpriteFrame(animation->getFrames()[0].get());
        if (effect) {
            // The effect belongs to the scene, not the gem, because the gem is hidden below and
            // would hide its children too.
            pGameScene->addChild(effect, 10);
            effect->setScale(getFitScale());
            effect->setPosition(getPosition());
            effect->runAction(engine::Sequence::create(engine::Animate::create(animation),
                                                       engine::CallFuncN::create([](engine::Node* node) {
                                                           removeSprite(static_cast<engine::Sprite*>(node));
                                                       })));
        }
    }
    eStatus = STATUS_EXPLODED;
    bTouchable = false;
    // Cancels a pending slide or grey phase, whose end step would overwrite STATUS_EXPLODED. The
    // gem itself stays in the scene, hidden, until removeGem takes it out or convertToNormal
    // reuses it.
    stopAllActions();
    pMoveAction.reset();
    setVisible(false);
}

void Gem::changeColor(GemColor color) {
    // Special and powerup gems keep their colour and picture; setGemColor, in contrast, writes the
    // field without either check or picture.
    if (eType != TYPE_NORMAL) return;
    eColor = color;
    changeTexture(colorTexture(texGem, color));
}

void Gem::convertToNormal(GemColor color) {
    stopAllActions();
    pMoveAction.reset();
    // Must come before changeColor, which refuses a gem that is not plain. bTouchable is left
    // alone, so an exploded gem stays untouchable until setTouchable is called.
    eType = TYPE_NORMAL;
    eStatus = STATUS_NORMAL;
    changeColor(color);
    eSpecial = SPECIAL_NONE;
    ePowerUp = POWERUP_NONE;
    setVisible(true);
}

void Gem::removeGem() {
    bTouchable = false;
    pMoveAction.reset();
    // Last, because leaving the parent may release the final reference and destroy the gem.
    removeFromParentAndCleanup(true);
}

void Gem::changeTexture(engine::Texture* texture) {
    // A missing picture leaves the current one in place. Otherwise the rectangle is taken from the
    // new texture, so an image of another size is shown whole.
    if (!texture) return;
    ::changeTexture(this, texture, engine::Rect(engine::Vec2(0, 0), texture->getContentSize()));
}

void Gem::removeSprite(engine::Sprite* sprite) {
    if (sprite) sprite->removeFromParentAndCleanup(true);
}
