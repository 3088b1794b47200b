// ScoreScene: the game's score and crushed gems on the last game background.
#include "scenes/ScoreScene.h"

#include <cstdio>

#include "app/GameState.h"
#include "app/LifeManager.h"
#include "app/SecondTick.h"
#include "app/User.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "game/DirectStart.h"
#include "game/GameBoardManager.h"
#include "scenes/GameScene.h"
#include "scenes/ResultScene.h"
#include "scenes/StartScene.h"
#include "ui/WidgetFactory.h"

// Draws the figures that ResultScene keeps in its statics, then lets the clock do the rest. init
// registers a second tick that feeds nextGameThread. That method first asks for the next board,
// and only once this has happened does a joinable second stop the tick and call startNextGame.
// There the player's lives decide which scene replaces this one.
engine::Scene* ScoreScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (ScoreScene* layer = ScoreScene::create()) scene->addChild(layer);
    return scene;
}

ScoreScene* ScoreScene::create() {
    return engine::makeAutoreleased(new ScoreScene(), [](ScoreScene* s) { return s->init(); });
}

bool ScoreScene::init() {
    if (!engine::Layer::init()) return false;
    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    newSprite("Images/Game/GUI/bg_1", size.width / 2, size.height / 2, this, 0, 0);
    char text[64];
    snprintf(text, sizeof text, "Score: %d", ResultScene::nScore);
    if (auto* score = newLabel(text, "Fonts/ROBOTO-BLACK.TTF", 60, getX(320), getY(500), this, 1, 3))
        score->setColor(engine::Color3B(255, 255, 255));
    snprintf(text, sizeof text, "Gems: %d", ResultScene::nGem);
    if (auto* gems = newLabel(text, "Fonts/ROBOTO-BLACK.TTF", 40, getX(320), getY(600), this, 1, 3))
        gems->setColor(engine::Color3B(255, 255, 255));
    SecondTick::start(this, [this](int cycleSecond) { nextGameThread(cycleSecond); });
    return true;
}

void ScoreScene::nextGameThread(int s) {
    // The test is >= so that a skipped tick does no harm: after 139 and then 141, the request goes
    // out at 141. The flag keeps it to one.
    if (s >= 140 && !bNextRequested) {
        bNextRequested = true;
        // Without a server table there is nothing to ask, but the flag is set all the same, so the
        // hand-over still takes place.
        if (!g_mApi.empty()) GameBoardManager::getInstance()->downloadGameBoard();
    }
    if (bNextRequested && isJoinableSecond(s)) {
        // Stopped before the scene changes, so a further tick cannot call startNextGame again and
        // take a second life.
        SecondTick::stop(this);
        startNextGame();
    }
}

void ScoreScene::startNextGame() {
    engine::Director* director = engine::Director::getInstance();
    // The manager catches up the refills first, so a life that is due counts.
    LifeManager* lives = LifeManager::getInstance();
    if (ME->nLife < 1) {
        // Home, where the lives refill and the shop sells more.
        director->replaceScene(engine::TransitionSlideInL::create(0.5f, StartScene::createScene(true)));
        return;
    }
    lives->takeLife();
    ME->saveGameData();
    director->replaceScene(GameScene::createScene());
}
