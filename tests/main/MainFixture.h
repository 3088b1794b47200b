// The main scene's fixture: the shop fixture's headless app, clock and player, with a real local
// HTTP server standing in for the game server's "GetLeaderboardExtras" (the profile photo's
// address), "GetGame" (the next board) and the photo itself.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/Label.h"
#include "net/HttpTools.h"
#include "scenes/MainScene.h"
#include "tests/shop/ShopFixture.h"
#include "tests/support/TestHttpServer.h"
#include "ui/AlertView.h"
#include "ui/NavigateView.h"

namespace maintest {

class MainFixture : public ::testing::Test, public shoptest::ShopFixture {
protected:
    explicit MainFixture(float width = 640, float height = 1136) : ShopFixture(width, height) {
        EXPECT_TRUE(server.start());
        for (const char* op : {"GetLeaderboardExtras", "GetGame"})
            g_mApi[op] = {server.url(std::string("/") + op)};
        server.reply("/GetLeaderboardExtras", 200, R"({"s":"OK","t":"","url":"","cc":"DE"})");
        server.reply("/GetGame", 200, R"({"s":"OK","seed": "12345678901234567"})");  // seed at offset 19
        ME->szTagline = "";
        ME->nLeague = 0;
        ME->nLevel = 3;
        ME->nScore = 0;
        if (LEVELINFO.empty()) loadData();
    }
    ~MainFixture() override {
        HttpTools::cancelAllRequest();
        app.reset();
        engine::HttpClient::shared().shutdown();
        engine::MainQueue::shared().clear();
        server.stop();
        g_mApi.clear();
        MainScene::createStatisticScene = nullptr;
        MainScene::createFriendScene = nullptr;
        MainScene::createSettingScene = nullptr;
        MainScene::openTaglineEditor = nullptr;
    }

    MainScene* openMain() {
        app->director()->runWithScene(MainScene::createScene());
        app->step();
        return app->findByType<MainScene>();
    }
    // Moves the clock to `cycle` and lets that second's tick run.
    void at(int cycle) {
        setCycleSecond(cycle);
        app->advance(1.0f, 0.25f);
    }
    std::string progress(MainScene* scene) const { return scene->lblProgress->getString(); }
    std::vector<AlertView*> alerts() const { return app->findAllByType<AlertView>(); }
    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }
    // Steps frames (and a little real time, for HTTP replies) until done() holds.
    template <class Done>
    bool pumpUntil(Done done, int timeoutMs = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->step(1, 1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The bytes of a picture of the asset folder.
    static std::string assetBytes(const std::string& name) {
        return engine::FileUtils::getStringFromFile(engine::FileUtils::fullPathForFilename(name));
    }

    testsupport::TestHttpServer server;
};

}  // namespace maintest
