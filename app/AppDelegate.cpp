// The application life cycle: the start-up sequence, background and foreground.
#include "app/AppDelegate.h"

#include "app/GameData.h"
#include "app/GameState.h"
#include "engine/director/Director.h"
#include "game/Gem.h"
#include "popups/PurchaseManager.h"
#include "scenes/LoadingScene.h"
#include "scenes/SocialScreens.h"
#include "scenes/menus/MenuScreens.h"

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    // The window (title APP_NAME, the attributes of windowAttributes()) and the frame
    // statistics belong to the backend that calls us; the engine draws no statistics.
    engine::Director* director = engine::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);

    loadGameInfo();
    loadAnimation();
    loadData();
    loadUserData();
    installSocialScreens();
    // Store answers can arrive at any time (one left pending from an earlier run, too).
    PurchaseManager::getInstance();
    installMenuScreens();

    director->runWithScene(LoadingScene::createScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() { engine::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { engine::Director::getInstance()->startAnimation(); }
