// The fixture of the lives and shop tests: a headless app on the generated assets, a fresh
// key-value store, the wall clock fixed at a chosen cycle second, a signed-in player with known
// amounts, the shop's articles, and no life or purchase manager left from an earlier test.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/GameData.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/LifeManager.h"
#include "app/User.h"
#include "bridge/BridgeCallbacks.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "platform/DesktopPlatform.h"
#include "popups/ShopPopup.h"
#include "tests/app/AppTestSupport.h"
#include "ui/PopupBase.h"

namespace shoptest {

// 2026-01-01 10:00:00 UTC, a whole number of cycles: cycle second s is at kHour + s (s < 120).
constexpr long long kHour = 1767261600;
inline long long epochForCycle(int second) { return kHour + (second >= 120 ? second - 120 : second); }

class ShopFixture {
public:
    explicit ShopFixture(float width = 640, float height = 1136)
        : app(std::make_unique<engine::HeadlessApp>(width, height)) {
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        if (!assets || !std::filesystem::exists(std::filesystem::path(assets) / "Images/Shop/shop_bg.png"))
            ADD_FAILURE() << "the shop needs the generated asset folder (LUSTRAX_ASSET_DIR)";
        savedPaths = engine::FileUtils::searchPaths();
        if (assets) engine::FileUtils::setSearchPaths({assets});
        engine::MainQueue::shared().clear();
        engine::WallClock::setUtcOffsetMinutes(0);
        PopupBase::initPopupBase();
        DesktopPlatform::reset();
        DesktopPlatform::setNotificationSender([](const std::string&, const std::string&) { return true; });
        LifeManager::purgeInstance();
        g_bLifeNotification = true;
        g_mApi.clear();
        if (vPurchaseItem.empty()) loadUserData();
        GAMETIME->setOffset(0);
        setCycleSecond(50);
        *ME = User();
        ME->initUser();
        ME->szName = "Player1";
        ME->nGold = 10;
        ME->nGem = 2000;
        ME->nLife = 5;
        ME->bFirstPlaying = false;
        SCENEID = SCENE_LOADING;
        CURRENT_LAYER = nullptr;
    }

    ~ShopFixture() {
        app.reset();
        LifeManager::purgeInstance();
        DesktopPlatform::reset();
        PopupBase::initPopupBase();
        engine::FontCache::clear();
        engine::FileUtils::setSearchPaths(savedPaths);
        CURRENT_LAYER = nullptr;
    }

    void setCycleSecond(int second) { app->setWallClock(epochForCycle(second)); }
    // Lives below full with a refill period that started now (without one the life manager
    // would count the missing lives as refilled long ago).
    void setLives(int lives) {
        ME->nLife = lives;
        engine::KeyValueStore::shared().setString("LIFE_TIME_" + ME->szName, std::to_string(now()));
    }
    long long now() const { return static_cast<long long>(engine::WallClock::now()); }

    // A running scene with one plain layer, the way a screen announces itself.
    engine::Layer* runPlainScene() {
        engine::Scene* scene = engine::Scene::create();
        engine::Layer* layer = engine::Layer::create();
        scene->addChild(layer);
        app->director()->runWithScene(scene);
        app->step();
        CURRENT_LAYER = layer;
        return layer;
    }

    // Lets the popups' opening bounce finish.
    void settle() { app->advance(0.8f, 0.05f); }

    // Taps a node's centre.
    void tapNode(const engine::Node* node) {
        engine::Rect box =
            node->getNodeToWorldTransform().apply(engine::Rect(engine::Vec2(), node->getContentSize()));
        app->tap(engine::Vec2(box.getMidX(), box.getMidY()));
        app->step();
    }

    std::unique_ptr<engine::HeadlessApp> app;
    apptest::FreshStore store;

private:
    std::vector<std::string> savedPaths;
};

}  // namespace shoptest
