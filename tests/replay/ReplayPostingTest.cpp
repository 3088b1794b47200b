// A game's replay goes to the server after its score, under the game its board was dealt for:
// the game scene takes the game number from the seed's reply, since the device's clock cannot
// tell it (its correction is only known within a cycle, so a clock that runs ahead of the
// server's by a moment reads as the next game). The stream carries the level bonus the posted
// score got.
#include <chrono>
#include <sstream>
#include <thread>

#include "app/GameData.h"
#include "engine/base/MainQueue.h"
#include "engine/services/HttpClient.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "scenes/ReplayPoster.h"
#include "scenes/ResultRules.h"
#include "scenes/ResultScene.h"
#include "scenes/ScorePoster.h"
#include "tests/game/GameFixture.h"
#include "tests/support/TestHttpServer.h"

using namespace gametest;

namespace {

// The form value of `name` in a body of name=value pairs, percent-decoded.
std::string formValue(const std::string& body, const std::string& name) {
    std::istringstream pairs(body);
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
        if (pair.rfind(name + "=", 0) != 0) continue;
        std::string out;
        for (size_t i = name.size() + 1; i < pair.size(); ++i) {
            if (pair[i] == '%' && i + 2 < pair.size()) {
                out += static_cast<char>(std::stoi(pair.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += pair[i];
            }
        }
        return out;
    }
    return "";
}

std::string fromBase64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t d = digits.find(c);
        if (d == std::string::npos) continue;  // padding
        bits = (bits << 6) | static_cast<unsigned>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

struct Posting {
    const char* what;
    bool boardNamesGame;  // the seed's reply has "g" (an older server's has not)
    int cyclesAhead;      // the device's corrected clock against the server's, in whole cycles
};

void PrintTo(const Posting& p, std::ostream* os) { *os << p.what; }

class ReplayPostingTest : public GameFixture, public ::testing::WithParamInterface<Posting> {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(server.start());
        if (LEVELINFO.empty()) loadData();
        server.reply("/PostScore", 200, "{\"s\":\"OK\",\"g\":" + std::to_string(serverGame) + "}");
        server.reply("/PostReplay", 200, R"({"s":"OK"})");
        for (const char* op : {"PostScore", "PostReplay"}) g_mApi[op] = {server.url(std::string("/") + op)};
        ME->bGuest = false;
        ME->nLevel = 12;
        g_szClientKey = "0123abcd";
        ScorePoster::reset();
        ReplayPoster::reset();
    }
    void TearDown() override {
        ScorePoster::reset();
        ReplayPoster::reset();
        HttpTools::cancelAllRequest();
        GameFixture::TearDown();
        engine::HttpClient::shared().shutdown();
        engine::MainQueue::shared().clear();
        server.stop();
        g_mApi.clear();
        g_szClientKey.clear();
    }

    // The game that epochForCycle's hour is in on the server's clock.
    const long long serverGame = (epochForCycle(26) - 26) / 120;
    testsupport::TestHttpServer server;
};

TEST_P(ReplayPostingTest, TheReplayFollowsTheScoreUnderTheGameOfItsBoard) {
    const Posting& p = GetParam();
    const std::string seed = "31415926535897931";
    GameBoardManager::getInstance()->callback(
        "{\"s\":\"OK\",\"board\":\"" + seed + "\"" +
        (p.boardNamesGame ? ",\"g\":" + std::to_string(serverGame) + ",\"cs\":104" : std::string()) + "}");
    setCycleSecond(104, p.cyclesAhead);
    openGame();
    // The last seconds of the game, one move a second; then the result scene posts.
    ResultScene::nScore = -1;
    for (int frame = 0; frame < 400 && ResultScene::nScore < 0; ++frame) {
        if (frame % 20 == 19 && game->isGameRunning() && !game->getSolution().empty())
            tapCell(game->getSolution().front().x, game->getSolution().front().y);
        app->advanceWallClock(0.05);
        app->step(1, 0.05f);
    }
    ASSERT_GE(ResultScene::nScore, 0) << "the game did not end";
    const int gameScore = game->getScore();
    EXPECT_EQ(GameScene::lastGameInputs().game, p.boardNamesGame ? serverGame : -1);

    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(ReplayPoster::latest() && ReplayPoster::latest()->getState() == ReplayPoster::State::Arrived) &&
           std::chrono::steady_clock::now() < until) {
        app->advanceWallClock(1.0 / 60);
        app->step(1, 1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ReplayPoster::latest());
    ASSERT_EQ(ReplayPoster::latest()->getState(), ReplayPoster::State::Arrived);

    std::string replayBody, scoreBody;
    for (const testsupport::TestHttpRequest& r : server.requests()) {
        if (r.path == "/PostReplay") replayBody = r.body;
        if (r.path == "/PostScore") scoreBody = r.body;
    }
    EXPECT_EQ(formValue(replayBody, "g"), std::to_string(serverGame)) << replayBody;
    EXPECT_EQ(formValue(replayBody, "k"), "0123abcd");
    std::string error;
    const std::optional<ReplayStream> stream = decodeReplay(fromBase64(formValue(replayBody, "r")), &error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->game, serverGame);
    EXPECT_EQ(stream->boardSeed, seed);
    // The bonus the result scene added to the posted score is the one the stream names.
    EXPECT_EQ(stream->levelBonus, bonusPercent(12));
    EXPECT_GT(stream->levelBonus, 0);
    EXPECT_EQ(formValue(scoreBody, "s"), std::to_string(scoreWithBonus(gameScore, stream->levelBonus)));
}

INSTANTIATE_TEST_SUITE_P(Clocks, ReplayPostingTest,
                         ::testing::Values(Posting{"device_in_step_with_the_server", true, 0},
                                           Posting{"device_clock_ahead_of_the_server", true, 1},
                                           Posting{"device_clock_behind_the_server", true, -1},
                                           Posting{"older_server_device_in_step", false, 0}),
                         [](const ::testing::TestParamInfo<Posting>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
