// A headless app on the generated assets with the wall clock placed at a chosen cycle second,
// the player record set up, and a real HTTP server standing in for the game server's operations
// ("PostScore", "GetResults", "CheckUser", "GetLeaderboardExtras", "GetGame").
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/LifeManager.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/base/WallClock.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "scenes/ScorePoster.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "ui/LeaderboardCell.h"
#include "ui/PopupBase.h"

namespace resulttest {

// Epoch second whose cycle second (offset 0, UTC) is `cycle` (26..145).
inline long long epochForCycle(int cycle) {
    const long long hour = 1767261600;  // 2026-01-01 10:00:00 UTC, a multiple of 120
    // Cycle seconds 120 to 145 are seconds 0 to 25 after the hour: 110 gives 1767261710 but 130
    // gives 1767261610, so going from 110 to 130 sets the wall clock back.
    return hour + (cycle >= 120 ? cycle - 120 : cycle);
}

class ResultFixture : public ::testing::Test {
protected:
    void SetUp() override { open(640, 1136); }
    void TearDown() override { close(); }

    // Closes what is open first, so a derived SetUp can call it again for another screen size. A
    // failed ASSERT in here leaves this function alone; the caller goes on.
    void open(float width, float height) {
        close();
        engine::MainQueue::shared().clear();
        app = std::make_unique<engine::HeadlessApp>(width, height);
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        ASSERT_NE(assets, nullptr);
        engine::FileUtils::setSearchPaths({assets});
        engine::FileUtils::setWritablePath(data.path());
        engine::KeyValueStore::shared().open(data / "store.sqlite");
        // Both offsets are 0 because epochForCycle counts on it.
        engine::WallClock::setUtcOffsetMinutes(0);
        GAMETIME->setOffset(0);
        PopupBase::initPopupBase();
        ASSERT_TRUE(server.start());
        for (const char* op : {"PostScore", "GetResults", "CheckUser", "GetLeaderboardExtras", "GetGame"})
            g_mApi[op] = {server.url(std::string("/") + op)};
        // Kept from one test to the next: close() does not clear these tables.
        if (LEVELINFO.empty()) loadData();
        if (vPurchaseItem.empty()) loadUserData();
        ME->initUser();
        ME->szName = "me";
        ME->szTagline = "my line";
        ME->bGuest = false;
        ME->nLevel = 7;
        ME->nLife = 3;
        ME->nLeague = 2;
        g_szClientKey = "0123abcd";
        SCENEID = SCENE_MAIN;
        LeaderboardCell::selectedCell = nullptr;
        ScorePoster::reset();
        setCycleSecond(110);
    }
    // Does nothing without an app, so open() and TearDown can both call it. Posts and requests are
    // cancelled while the app still exists; the main queue is cleared after the HTTP client is
    // shut down, so that work left there does not run in the next test.
    void close() {
        if (!app) return;
        ScorePoster::reset();
        HttpTools::cancelAllRequest();
        LifeManager::purgeInstance();
        app.reset();
        engine::HttpClient::shared().shutdown();
        engine::MainQueue::shared().clear();
        engine::FontCache::clear();
        engine::KeyValueStore::shared().close();
        server.stop();
        g_mApi.clear();
        g_szClientKey.clear();
        PopupBase::initPopupBase();
        GameBoardManager::getInstance()->initArranger();
    }

    void setCycleSecond(int cycle) { app->setWallClock(epochForCycle(cycle)); }

    // Steps frames of `dt` (and a little real time, for HTTP replies) until done() holds.
    template <class Done>
    bool pumpUntil(Done done, int timeoutMs = 5000, float dt = 1.0f / 60) {
        // The limit is in real time, while the app moves by dt a round: with dt 0.1 and the 2 ms
        // sleep, scene time can run up to 50 times faster. A condition that already holds costs no
        // frame.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->step(1, dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        // A match adds 1, since == binds tighter than +=.
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }

    // Members are destroyed in reverse order, so the app goes before the server and before the
    // directory that holds its store.
    testsupport::TempDir data{"lustrax-result"};
    testsupport::TestHttpServer server;
    std::unique_ptr<engine::HeadlessApp> app;
};

}  // namespace resulttest
