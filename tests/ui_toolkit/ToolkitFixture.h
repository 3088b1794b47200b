// A headless app of a chosen size on the generated assets, with one running scene and a layer
// to build on, and a pump that steps frames in real time until a condition holds (HTTP replies
// arrive on worker threads).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/GameState.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/FontCache.h"
#include "net/HttpTools.h"
#include "ui/PopupBase.h"

namespace toolkittest {

class ToolkitFixture : public ::testing::Test {
protected:
    void SetUp() override { open(640, 1136); }
    void TearDown() override { close(); }

    void open(float width, float height) {
        close();
        engine::MainQueue::shared().clear();
        app = std::make_unique<engine::HeadlessApp>(width, height);
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        ASSERT_NE(assets, nullptr) << "LUSTRAX_ASSET_DIR names the generated asset folder";
        engine::FileUtils::setSearchPaths({assets});
        PopupBase::initPopupBase();
        scene = engine::Scene::create();
        layer = engine::Layer::create();
        scene->addChild(layer);
        app->director()->runWithScene(scene);
        app->step();
    }
    void close() {
        if (!app) return;
        HttpTools::cancelAllRequest();
        app.reset();
        engine::HttpClient::shared().shutdown();
        engine::MainQueue::shared().clear();
        engine::FontCache::clear();
        PopupBase::initPopupBase();
    }

    // Steps frames (and real time) until done() holds; false after timeoutMs.
    template <class Done>
    bool pumpUntil(Done done, int timeoutMs = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Steps frames for a stretch of real time (for "nothing arrives" checks).
    void pumpFor(int ms) {
        pumpUntil([] { return false; }, ms);
    }

    std::unique_ptr<engine::HeadlessApp> app;
    engine::Scene* scene = nullptr;
    engine::Layer* layer = nullptr;
};

}  // namespace toolkittest
