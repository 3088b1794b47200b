// The direct start: configuration and board from a real HTTP server, then the game at once when
// it can be joined, or after waiting for the next game.
#include "game/DirectStart.h"
#include "platform/DesktopPlatform.h"
#include "tests/game/GameFixture.h"
#include "tests/support/TestHttpServer.h"

using namespace gametest;

namespace {

class DirectStartTest : public GameFixture {
public:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(server.start());
        server.reply("/client/ggs", 200, "{\"s\":\"OK\",\"GetGame\":[\"" + server.url("/GetGame") + "\"]}");
        server.reply("/GetGame", 200, seedReply("12345678901234567"));
        DesktopPlatform::reset();  // no time URL: the device clock is used (offset 0)
    }
    void TearDown() override {
        GameFixture::TearDown();
        server.stop();
        g_mApi.clear();
    }

    // Steps frames and the wall clock with them (letting replies arrive) until a game scene
    // runs, at most `seconds`.
    GameScene* waitForGame(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) {
            app->advanceWallClock(0.05);
            app->step(5, 0.01f);
            if (auto* g = app->findByType<GameScene>()) return g;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }

    testsupport::TestHttpServer server;
};

TEST_F(DirectStartTest, JoinsTheRunningGameWithTheServersBoard) {
    setCycleSecond(40);
    startSharedGameDirectly(server.url("/client/ggs"));
    game = waitForGame(10);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(GameBoardManager::getInstance()->bLoaded);
    EXPECT_EQ(game->getBackgroundNumber(), 13);
    EXPECT_EQ(SCENEID, SCENE_GAME);
}

TEST_F(DirectStartTest, WaitsForTheNextGameWhenTheRunningOneIsOver) {
    setCycleSecond(120);
    startSharedGameDirectly(server.url("/client/ggs"));
    EXPECT_EQ(waitForGame(2), nullptr);
    setCycleSecond(141);
    EXPECT_EQ(waitForGame(1), nullptr);
    size_t boards = 0;
    for (const auto& r : server.requests()) boards += r.path == "/GetGame";
    EXPECT_EQ(boards, 2u);  // at sign-in and again before the next game
    setCycleSecond(26);
    ASSERT_NE(waitForGame(2), nullptr);
}

TEST_F(DirectStartTest, WithoutAServerItStillOpensAGame) {
    server.stop();
    setCycleSecond(50);
    startSharedGameDirectly("http://127.0.0.1:1/client/ggs");
    game = waitForGame(10);
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(GameBoardManager::getInstance()->bLoaded);
    EXPECT_EQ(game->getBackgroundNumber(), 1);
}

}  // namespace
