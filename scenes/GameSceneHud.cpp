// GameScene: building the scene (background from the seed, board plate, bars, energy bar, timer
// and powerup stock labels), the game timer that ends every game at cycle second 109, and the
// back key's quit alert.
#include <algorithm>
#include <cstdio>

#include "app/Clock.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/SecondTick.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/render/Animation.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/BoardSeed.h"
#include "game/GameBoardManager.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneParts.h"
#include "scenes/MainScene.h"
#include "scenes/ResultScene.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/PopupBase.h"
#include "ui/WidgetFactory.h"

namespace gamescene {

engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

engine::Sprite* sprite(const std::string& name, float x, float y, engine::Node* parent, int zOrder,
                       int scaleMode) {
    if (engine::Sprite* made = newSprite(name, x, y, parent, zOrder, scaleMode)) return made;
    engine::Sprite* empty = engine::Sprite::create();
    setScale(empty, scaleMode);
    empty->setPosition(x, y);
    parent->addChild(empty, zOrder);
    return empty;
}

engine::Sprite* firstFrameSprite(engine::Animation* animation) {
    if (animation && animation->getFrameCount() > 0)
        return engine::Sprite::createWithSpriteFrame(animation->getFrames().front().get());
    return engine::Sprite::create();
}

}  // namespace gamescene

using namespace gamescene;

engine::Scene* GameScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    GameScene* layer = GameScene::create();
    if (layer) scene->addChild(layer);
    return scene;
}

GameScene* GameScene::create() {
    return engine::makeAutoreleased(new GameScene(), [](GameScene* g) { return g->init(); });
}

GameScene::~GameScene() = default;

bool GameScene::init() {
    if (!engine::Layer::init()) return false;
    SCENEID = SCENE_GAME;
    // First, so that the inputs' frame count runs before every other tick of the scene.
    beginInputs();
    createGUI();
    initGame();
    return true;
}

void GameScene::onEnter() {
    engine::Layer::onEnter();
    addTouchListener();
}

void GameScene::onExit() {
    removeTouchListener();
    engine::Layer::onExit();
}

void GameScene::createGUI() {
    createBackground();
    createBar();
    createMenu();
}

void GameScene::createMenu() {}

void GameScene::createBackground() {
    GameBoardManager* board = GameBoardManager::getInstance();
    std::vector<int> colors(board->vColors.begin(), board->vColors.end());
    // Without a downloaded board there are no first two colours: background 1.
    nBackground = backgroundNumber(board->bLoaded ? colors : std::vector<int>());
    char name[64];
    snprintf(name, sizeof name, "Images/Game/GUI/bg_%d", nBackground);
    engine::Size size = visibleSize();
    engine::Sprite* background = sprite(name, size.width / 2, size.height / 2, this, 0, 0);
    // One of 30 full-screen pictures, another every game: the sprite keeps its own; the cache
    // would keep them all, a screen's worth of memory more with every game.
    if (background->getTexture()) engine::TextureCache::getInstance().removeTexture(background->getTexture());
    GAMETIME->update();
}

void GameScene::createBar() {
    engine::Size size = visibleSize();
    float W = size.width, H = size.height;
    float s = getFitScale();
    float m = (H - 1003 * s) / 2;
    GEM_BOARD_Y = m + 154 * s + 347 * s;
    sprite("Images/Game/GUI/gemBase", GEM_BOARD_X * W / 640, GEM_BOARD_Y, this, 1, 3);

    sprTopBar = sprite("Images/Game/GUI/bg_top", W / 2, GEM_BOARD_Y + 347 * s, this, 10, 3);
    sprTopBar->setAnchorPoint(engine::Vec2(0.5f, 0));
    sprBottomBar = sprite("Images/Game/GUI/bg_top", W / 2, m, this, 10, 3);
    sprBottomBar->setAnchorPoint(engine::Vec2(0.5f, 0));

    createGemEnergy();
    createTimeView();
    createPowerupView();
    createScoreView();
}

namespace {
// The left end of a 608-design-pixel span centred on the screen, in the top bar's own pixels.
float barLeft(engine::Node* bar) {
    engine::Size size = visibleSize();
    return bar->convertToNodeSpace(engine::Vec2((size.width - 608 * getFitScale()) / 2, 0)).x;
}
}  // namespace

void GameScene::createGemEnergy() {
    float px = barLeft(sprTopBar);
    sprEnergyBar = sprite("Images/Game/GUI/magicBar2", px, 77, sprTopBar, 1, 5);
    sprEnergyBar->setAnchorPoint(engine::Vec2(0, 0.5f));
    texEnergy = engine::TextureCache::getInstance().addImage("Images/Game/GUI/magicBarPercent.png");
    sprEnergyFill = texEnergy ? engine::Sprite::createWithTexture(texEnergy) : engine::Sprite::create();
    sprEnergyFill->setPosition(0, 31.5f);
    sprEnergyFill->setAnchorPoint(engine::Vec2(0, 0.5f));
    sprEnergyBar->addChild(sprEnergyFill);
    updateGemEnergy(60);
    sprEnergyDiamond = sprite("Images/Game/GUI/magicBarDiamond", 249, 41, sprEnergyBar, 2, 5);
}

void GameScene::createTimeView() {
    float px = barLeft(sprTopBar);
    engine::Size size = visibleSize();
    auto* plate = sprite("Images/Game/GUI/base_time", 640 - px, 74, sprTopBar, 1, 5);
    plate->setAnchorPoint(engine::Vec2(1, 0.5f));
    sprite("Images/Game/GUI/gameIcon_time", 4, 38, plate, 1, 5);
    lblTime = newLabel("", "Fonts/ROBOTO-BLACK.TTF", static_cast<int>(30 * size.width / 640), 108, 29.5f,
                       plate, 1, 5);
    lblTime->setColor(engine::Color3B(255, 255, 255));
    lblTime->setScale(640 / size.width);
    showTimeLabel(GAMETIME->nCycleTime);
}

void GameScene::createPowerupView() {
    engine::Size size = visibleSize();
    for (int kind = 0; kind < GEM_POWERUP_COUNT; kind++) {
        std::string icon =
            "Images/Shop/" + Gem::getPowerupByString(static_cast<GemPowerUp>(kind)) + "_active";
        auto* iconSprite = sprite(icon, 65 + 170 * kind, 43, sprBottomBar, 0, 5);
        sprite("Images/Shop/sprBadge", 102, 102, iconSprite, 0, 5);
        char text[16];
        snprintf(text, sizeof text, "%d", ME->nPowerup[kind]);
        lblPowerup[kind] = newLabel(text, "Fonts/ROBOTO-BLACK.TTF", static_cast<int>(20 * size.width / 640),
                                    102, 102, iconSprite, 1, 5);
        lblPowerup[kind]->setColor(engine::Color3B(255, 255, 255));
        fitStockLabel(lblPowerup[kind]);
    }
}

void gamescene::fitStockLabel(engine::Label* label) {
    if (!label) return;
    const float natural = 640 / visibleSize().width;
    const float badgeInside = 26;  // the 28-pixel badge less its rim, in the icon's pixels
    const float width = label->getContentSize().width * natural;
    label->setScale(width > badgeInside ? natural * badgeInside / width : natural);
}

void GameScene::setLabelNumber(engine::Label* label, int value) {
    if (!label) return;
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    label->setString(text);
}

void GameScene::showTimeLabel(int cycleSecond) {
    if (!lblTime) return;
    // A game opened after its end shows no time left, not a negative one.
    int left = std::max(0, GAME_END_SECOND - cycleSecond);
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d", left / 60, left % 60);
    lblTime->setString(text);
}

void GameScene::timeThread(int cycleSecond) {
    int s = cycleSecond;
    nGameTime = s;
    engine::log("Game Time: %d", s);
    // The cycle second repeats every 120 s; the running count does not, so a game that comes
    // back to the stage cycles later ends at once instead of playing its old board on.
    long long now = GAMETIME->nCorrectedSecond;
    bool over = now >= nEndSecond;
    showTimeLabel(over ? GAME_END_SECOND : s);
    if (over) {
        SecondTick::stop(this);
        bGameOver = true;
        bRunning = false;
        engine::log("Game over: corrected second %lld (end %lld), device clock %lld ms", now, nEndSecond,
                    engine::WallClock::nowMillis());
        removeAllGems();
        stopAllActions();
        unscheduleAllCallbacks();
        ResultScene::nScore = nScore;
        ResultScene::nGem = nGem;
        ResultScene::bUnsharedBoard = !bSharedBoard;
        if (bReplaying) return;  // the replay's driver reads the result
        keepLastGameInputs();
        engine::Director::getInstance()->replaceScene(
            engine::TransitionSlideInR::create(0.5f, ResultScene::createScene()));
    } else if (s > 99) {
        playEffect("Sound/10secs.mp3");
    }
}

void GameScene::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (key != engine::KeyCode::Back || ActivityIndicator::me) return;
    if (PopupBase::TOTAL_POPUPS == 0 && !PopupBase::REMOVE_BACK_KEY) {
        AlertView* alert = AlertView::createWithLayer(this, "Would you like to quit game now?", 1, true, 1);
        alert->setDelegate(this);
    }
    PopupBase::REMOVE_BACK_KEY = false;
}

void GameScene::onOk(int) { engine::Director::getInstance()->replaceScene(MainScene::createScene()); }

void GameScene::onCancel(int) {}
