// Gem: one cell of the 7 by 8 board, a sprite that knows its cell, colour, kind (plain, special,
// powerup), motion status and whether a touch may select it. The scene decides everything about
// the game; the gem only shows, moves and explodes itself.
#pragma once
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Sprite.h"
#include "game/BoardRules.h"
#include "game/GemTypes.h"
#include "game/Matrix.h"

namespace engine {
class Action;
class Animation;
class Texture;
}  // namespace engine

// Screen point of every board cell, filled by the game scene.
extern engine::Vec2 posGem[BOARD_COLS][BOARD_ROWS];

// Loaded once by loadAnimation and kept for the life of the process.
extern engine::Texture* texGem[GEM_COLOR_COUNT];
extern engine::Texture* texDisableGem[GEM_COLOR_COUNT];
extern engine::Animation* g_frmGemExplosion;
extern engine::Animation* g_frmGemBombExplosion;
extern engine::Animation* g_frmGemFireModeExplosion;
extern engine::Animation* g_frmSpawning;
extern engine::Animation* g_frmFireBall;
extern engine::Animation* g_frmPlasma;
extern engine::Animation* g_frmHorizontaFire;
extern engine::Animation* g_frmVerticalFire;

// Builds the eight animations and the ten gem textures through the texture cache.
void loadAnimation();

class Gem : public engine::Sprite {
public:
    // The scene is the gem's parent and receives the explosion effects (any node will do).
    static Gem* createGem(engine::Node* scene, int x, int y, GemColor color, bool touchable, int zOrder);
    static std::string getColorByString(GemColor color);
    static std::string getPowerupByString(GemPowerUp powerUp);

    Gem* initGem(engine::Node* scene, int x, int y, GemColor color, bool touchable, int zOrder);

    bool isTouchable() const { return bTouchable; }
    void setTouchable(bool touchable) { bTouchable = touchable; }
    GemStatus getStatus() const { return eStatus; }
    void setStatus(GemStatus status) { eStatus = status; }
    GemType getType() const { return eType; }
    // Only a plain gem takes a new type; a special or powerup gem refuses (false).
    bool setType(GemType type);
    GemColor getGemColor() const { return eColor; }
    void setGemColor(GemColor color) { eColor = color; }
    GemSpecial getSpeical() const { return eSpecial; }
    void setSpecial(GemSpecial special);
    GemPowerUp getPowerUp() const { return ePowerUp; }
    void setPowerUp(GemPowerUp powerUp);
    Matrix getMatrixPos() const { return Matrix(nCol, nRow); }
    void setMatrixPos(int x, int y) {
        nCol = x;
        nRow = y;
    }

    // Slides to the posGem point of its cell in 0.1 s, whatever the distance.
    void moveToMyPos();
    // hide: disabled and invisible for good; otherwise the grey picture for 0.5 s.
    void disableGem(bool hide);
    void explode(GemExplodeMode mode, bool animate);
    void changeColor(GemColor color);
    void convertToNormal(GemColor color);
    void removeGem();
    void changeTexture(engine::Texture* texture);
    // The end step of an explosion effect; never touches the gem, which may be gone by then.
    static void removeSprite(engine::Sprite* sprite);

    engine::Node* pGameScene = nullptr;
    bool bTouchable = false;
    int nCol = 0;
    int nRow = 0;
    GemStatus eStatus = STATUS_NORMAL;
    GemType eType = TYPE_NORMAL;
    GemColor eColor = COLOR_NONE;
    GemSpecial eSpecial = SPECIAL_NONE;
    GemPowerUp ePowerUp = POWERUP_NONE;
    // Retained, so that a slide stopped by stopAllActions never leaves a dangling pointer.
    engine::RefPtr<engine::Action> pMoveAction;

protected:
    Gem() = default;
};
