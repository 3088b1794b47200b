// GameScene: one shared game. Deals the seeded board, takes touches, runs specials, bonus mode,
// powerups, hints and board repair, the HUD and the game timer, and hands the result on at cycle
// second 109 of the corrected clock, in the first frame of that second.
//
// The implementation is split by concern:
//   GameSceneDeal.cpp     cell points, deal, start, collapse and refill
//   GameSceneTouch.cpp    touch handling, group search, refusal feedback, explodResult
//   GameSceneSpecial.cpp  energy, special gems, combo, bonus mode, removeNode
//   GameScenePowerup.cpp  powerup queue, placement, the four powerup effects
//   GameSceneHint.cpp     solution search, repair, hint timer and markers
//   GameSceneHud.cpp      scene build, background, bars, labels, timer, back key
//   GameSceneScore.cpp    the score counter, "+N" over each crush, the no-seed notice
//   GameSceneInputs.cpp   the game's inputs: recorded while playing, or taken from a replay
#pragma once
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/scene/Layer.h"
#include "game/BoardRules.h"
#include "game/Gem.h"
#include "game/GemTypes.h"
#include "game/Matrix.h"
#include "game/replay/ReplayStream.h"
#include "ui/AlertView.h"

namespace engine {
class Scene;
class Sprite;
class Texture;
class Label;
class EventListenerTouchOneByOne;
class EventListenerKeyboard;
}  // namespace engine

constexpr int GAME_END_SECOND = 109;  // the cycle second at which every game ends

// Centre of the board: x in design pixels (fixed), y in points (set by each game scene's bars).
extern float GEM_BOARD_X;
extern float GEM_BOARD_Y;

class GameScene : public engine::Layer, public AlertViewProtocol {
public:
    static engine::Scene* createScene();
    static GameScene* create();
    // A game that takes its inputs from `stream` instead of the player and the clock: touches come
    // through replayTouch, the clock's seconds from the wall clock its driver sets
    // (replay/ReplayGame.h); it does not leave for another scene at its end.
    static GameScene* createReplay(const ReplayStream& stream);
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // -- build and HUD (GameSceneHud.cpp)
    void createGUI();
    void createBackground();
    void createBar();
    void createMenu();
    void createGemEnergy();
    void createTimeView();
    void createPowerupView();
    // The game timer: called by SecondTick on every corrected second, from the build on.
    void timeThread(int cycleSecond);
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
    void onOk(int tag) override;
    void onCancel(int tag) override;
    // The background picture number shown (1..30).
    int getBackgroundNumber() const { return nBackground; }
    bool isSharedBoard() const { return bSharedBoard; }

    // -- the score in play (GameSceneScore.cpp)
    void createScoreView();
    void showScore();
    // "+N" rising from `where` for the points gained since the last crush.
    void showCrushScore(const engine::Vec2& where);
    void showNoSeedNotice();

    // -- deal and refill (GameSceneDeal.cpp)
    void initGame();
    void startGame();
    void getZigZagGemMat();
    void arrangeGemThread(float dt);
    void collapseAndRefill();
    void removeAllGems();
    static bool inBoard(int x, int y);
    template <class T>
    static void swap(T& a, T& b) {
        T t = a;
        a = b;
        b = t;
    }

    // -- touch and matching (GameSceneTouch.cpp)
    void addTouchListener();
    void removeTouchListener();
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    // Acts on a touch at a world point (what the touch handler does after converting).
    void touchAt(const engine::Vec2& worldPoint);
    void gemTouched(int x, int y);
    void findSameGem(int x, int y, bool forTouch);
    void clearGemChecked(bool marks[7][8]);
    bool inArea(std::vector<Matrix>* list, int x, int y);
    void addAroundGem(std::vector<Matrix>* list);
    void disableResult(bool hide);
    void explodResult(GemExplodeMode mode, bool animate);
    // Matching rule helpers.
    bool isInPlay(int x, int y) const;  // plain gem, status normal or moving
    bool matches(int x, int y, GemColor color) const;

    // -- specials, combo and bonus mode (GameSceneSpecial.cpp)
    void energyThread(float dt);
    void updateGemEnergy(int value);
    void addSpecial();
    void showSpawning(int x, int y, bool atBar);
    void specialTouched(int x, int y);
    void showSpecialEffect(int x, int y, GemSpecial kind);
    void detectBonusMode();
    void showFlame();
    void hideFlame(engine::Node* flame);
    void removeNode(engine::Node* node);

    // -- powerups (GameScenePowerup.cpp)
    void queuePowerups();
    void powerupThread(float dt);
    void addPowerUp(GemPowerUp kind);
    void powerupTouched(int x, int y);
    void showPowerupEffect(std::vector<Matrix>* list, Gem* gem);
    void bombEffect(std::vector<Matrix>* list, Gem* gem);
    void colorSplashEffect(std::vector<Matrix>* list, Gem* gem);
    void blackHoleEffect(std::vector<Matrix>* list, Gem* gem);
    void sortEffect(Gem* gem);
    void blackHoleEnd();

    // -- hints and repair (GameSceneHint.cpp)
    void checkSolution();
    bool repairPass();
    void hintThread(float dt);
    void showHint();
    void hideHint();

    // -- inputs (GameSceneInputs.cpp)
    void beginInputs();
    void inputFrame(float dt);
    void onGameSecond(int cycleSecond);
    // A touch of the stream, in the frame about to run.
    void replayTouch(const ReplayTouch& touch);
    // A player's touch: kept in the stream to 1/16 of a design pixel, and acted on as kept.
    void recordTouch(const engine::Vec2& worldPoint);
    void keepLastGameInputs();
    // The game's own random numbers: lrand48's sequence from the device generator's state at the
    // start (ReplayStream::deviceRandom).
    long gameRandom();
    // Tests: the game's numbers from here on are those of srand48(seed); lrand48().
    void seedGameRandom(long seed);
    // What this game has recorded so far (live), or the stream it replays.
    const ReplayStream& getInputs() const { return mInputs; }
    // Frames the scene's scheduler has run.
    unsigned getFrames() const { return nFrame; }
    bool isGameOver() const { return bGameOver; }
    bool isReplaying() const { return bReplaying; }
    // The inputs of the last game that ended live (for the replay sent after its score).
    static const ReplayStream& lastGameInputs();

    // -- read access for tests and tools
    Gem* gemAt(int x, int y) const { return inBoard(x, y) ? arrGem[x][y] : nullptr; }
    int getScore() const { return nScore; }
    int getGemCount() const { return nGem; }
    int getEnergy() const { return nEnergy; }
    int getCombo() const { return nCombo; }
    bool isBonusMode() const { return bBonusMode; }
    bool isGameRunning() const { return bRunning; }
    int getPendingEffects() const { return nPendingEffects; }
    int getPowerupsOnBoard() const { return nPowerupsOnBoard; }
    int getArrangedGems() const { return nArrangedGems; }
    bool isHintShown() const { return bHintShown; }
    const std::vector<Matrix>& getSolution() const { return vSolution; }
    const std::vector<engine::Sprite*>& getHintSprites() const { return vHintSprites; }
    engine::Label* getTimeLabel() const { return lblTime; }
    engine::Label* getScoreLabel() const { return lblScore; }
    engine::Label* getNoSeedLabel() const { return lblNoSeed; }
    engine::Label* getPowerupLabel(int kind) const { return lblPowerup[kind]; }
    engine::Sprite* getEnergyFill() const { return sprEnergyFill; }
    engine::Node* getFlameLayer() const { return pFlame; }
    void setEnergy(int value) { nEnergy = value; }

protected:
    GameScene() = default;
    ~GameScene() override;

private:
    void placeSpecialAt(int x, int y, GemSpecial kind);
    void setLabelNumber(engine::Label* label, int value);
    void showTimeLabel(int cycleSecond);

    engine::EventListenerTouchOneByOne* pTouchListener = nullptr;
    engine::EventListenerKeyboard* pKeyListener = nullptr;
    engine::Sprite* sprTopBar = nullptr;
    engine::Sprite* sprBottomBar = nullptr;
    engine::Texture* texEnergy = nullptr;
    engine::Sprite* sprEnergyBar = nullptr;
    engine::Sprite* sprEnergyFill = nullptr;
    engine::Sprite* sprEnergyDiamond = nullptr;
    engine::Label* lblTime = nullptr;
    engine::Label* lblPowerup[4] = {nullptr, nullptr, nullptr, nullptr};
    int nLastCrushSecond = 0;
    int nCombo = 0;
    bool bRunning = false;
    int nGameTime = 0;
    int nScore = 0;
    int nGem = 0;
    int nEnergy = 0;
    bool bBonusMode = false;
    int nPendingEffects = 0;
    int nPowerupsOnBoard = 0;
    Gem* arrGem[BOARD_COLS][BOARD_ROWS] = {};
    std::vector<Matrix> vZigZag;
    int nArrangedGems = 0;
    std::vector<Matrix> vSolution;
    std::vector<Matrix> vExplode;
    std::vector<Matrix> vFound;
    bool bChecked[BOARD_COLS][BOARD_ROWS] = {};
    bool bSolutionChecked[BOARD_COLS][BOARD_ROWS] = {};
    int nIdleSeconds = 0;
    bool bHintShown = false;
    std::vector<engine::Sprite*> vHintSprites;

    int nBackground = 1;
    engine::Node* pFlame = nullptr;  // the bonus-mode flame layer while it lasts
    bool bBlackHoleEnding = false;   // the black hole's first end step has run
    bool bGameOver = false;
    // GAMETIME->nCorrectedSecond at which this game ends: cycle second 109 of the cycle it was
    // opened in, so a game away from the stage for cycles still ends when it comes back.
    long long nEndSecond = 0;
    // Every gem was dealt from the server's seed (a game without it cannot count).
    bool bSharedBoard = true;
    engine::Label* lblScore = nullptr;
    engine::Label* lblNoSeed = nullptr;
    int nScoreOnLabel = 0;
    int nScoreAtLastCrush = 0;

    bool bReplaying = false;
    ReplayStream mInputs;
    unsigned nFrame = 0;
    unsigned short xRandom[3] = {0, 0, 0};
    long long nTickSecond = 0;  // the corrected second of the last timer tick
};
