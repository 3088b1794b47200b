// A real GameScene on the headless engine: seeded lrand48, the wall clock set to a chosen cycle
// second, frames stepped at 0.01 s so that every deal tick gets a frame of its own.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/Clock.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "game/GameBoardManager.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"

namespace gametest {

// A "GetGame" reply with the seed at character offset 19.
inline std::string seedReply(const std::string& seed) {
    std::string head = "{\"s\":\"OK\",\"seed\": \"";  // 19 characters
    return head + seed + "\"}";
}

// Epoch second whose cycle second (offset 0, UTC) is `cycle` (26..145), in the hour starting at
// 2026-01-01 10:00:00 UTC.
inline long long epochForCycle(int cycle, int extraCycles = 0) {
    const long long hour = 1767261600;  // 2026-01-01 10:00:00 UTC, a multiple of 120
    int t = cycle >= 120 ? cycle - 120 : cycle;
    return hour + 120LL * extraCycles + t;
}

class GameFixture : public ::testing::Test {
public:
    void SetUp() override {
        app = std::make_unique<engine::HeadlessApp>(640, 1136);
        if (const char* assets = std::getenv("LUSTRAX_ASSET_DIR")) engine::FileUtils::addSearchPath(assets);
        engine::FileUtils::setWritablePath(::testing::TempDir() + "lustrax-game-tests");
        engine::KeyValueStore::shared().open(::testing::TempDir() + "lustrax-game-tests/store.sqlite");
        static bool loaded = false;
        if (!loaded) {
            loadAnimation();
            loaded = true;
        }
        if (!GAMETIME) GAMETIME = new GameTime(0, 0);
        // No correction left over from a test that met a server.
        GAMETIME->setOffset(0);
        GAMETIME->setOffsetMillis(0);
        engine::WallClock::setUtcOffsetMinutes(0);
        for (int& n : ME->nPowerup) n = 0;
        ME->szName = "tester";
        g_vPowerUp.clear();
        GameBoardManager::getInstance()->initArranger();
        setCycleSecond(26);
        seedRandom(12345);
    }

    void TearDown() override {
        game = nullptr;
        app.reset();
        engine::FontCache::clear();  // the fonts the labels opened
        GameBoardManager::getInstance()->initArranger();
        g_vPowerUp.clear();
    }

    void setCycleSecond(int cycle, int extraCycles = 0) {
        app->setWallClock(epochForCycle(cycle, extraCycles));
    }

    void loadBoard(const std::string& seed) { GameBoardManager::getInstance()->callback(seedReply(seed)); }

    // Builds the scene and runs it; the deal has not ticked yet.
    GameScene* openGame() {
        engine::Scene* scene = GameScene::createScene();
        app->director()->runWithScene(scene);
        game = static_cast<GameScene*>(scene->getChildren().front());
        return game;
    }

    // Steps until the deal has finished and the game runs (57 deal ticks).
    GameScene* openRunningGame() {
        openGame();
        for (int i = 0; i < 200 && !game->isGameRunning(); i++) step();
        EXPECT_TRUE(game->isGameRunning());
        settle();
        return game;
    }

    void step(int frames = 1) { app->step(frames, 0.01f); }
    // Lets slides finish (0.1 s) without reaching the next energy or hint tick boundary much.
    void settle() { step(15); }

    Gem* gem(int x, int y) const { return game->gemAt(x, y); }

    // Repaints the board in 2x2 tiles of blue, red, yellow, green: no two side neighbours share a
    // colour, and pink is free for the groups a test paints.
    void paintNoGroups() {
        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 8; y++) gem(x, y)->changeColor(static_cast<GemColor>((x % 2) + 2 * (y % 2)));
    }
    void paintPink(std::initializer_list<Matrix> cells) {
        for (const Matrix& m : cells) gem(m.x, m.y)->changeColor(COLOR_PINK);
    }

    int countExploded() const {
        int n = 0;
        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 8; y++)
                if (game->gemAt(x, y)->getStatus() == STATUS_EXPLODED) n++;
        return n;
    }

    void tapCell(int x, int y) { app->tap(posGem[x][y]); }

    std::unique_ptr<engine::HeadlessApp> app;
    GameScene* game = nullptr;
};

}  // namespace gametest
