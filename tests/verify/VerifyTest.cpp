// End to end with real processes: two bot games of one shared board are played on the game
// scene; their players post their scores (one of them raised by a point) and their replays to a
// lustrax-server; the instant board shows both; lustrax-verify plays both again from the server's
// database and records the honest score as verified and the raised one as a mismatch, which then
// leaves the board; the all-time board and the ratings only ever count the verified one, whatever
// SubmitScore says; /metrics has the outcomes. On SQLite and on PostgreSQL (skipped without one).
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <regex>
#include <string>

#include "replay/ReplayGame.h"
#include "scenes/ReplayPoster.h"
#include "scenes/ResultRules.h"
#include "scenes/ResultScene.h"
#include "server/src/Crypto.h"
#include "tests/game/GameFixture.h"
#include "tests/server/PostgresSchema.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/ChildProcess.h"

using namespace lxtest;

namespace {

struct Played {
    ReplayStream inputs;
    int score = 0, gems = 0;
};

// A bot game on the real game scene, from cycle second 98 of `game` to its end, dealt from `seed`.
Played playAs(const std::string& name, long deviceSeed, std::int64_t game, const std::string& seed) {
    struct Client : gametest::GameFixture {
        void TestBody() override {}
    } client;
    client.SetUp();
    seedRandom(deviceSeed);
    client.loadBoard(seed);
    ME->szName = name;
    client.app->setWallClock(game * 120 + 98);
    client.openGame();
    ResultScene::nScore = -1;
    float sinceMove = 0;
    for (int frame = 0; frame < 5000 && ResultScene::nScore < 0; ++frame) {
        const float dt = 1.0f / 60;
        sinceMove += dt;
        GameScene* g = client.game;
        if (g->isGameRunning() && sinceMove >= 0.25f && !g->getSolution().empty()) {
            sinceMove = 0;
            Matrix m = g->getSolution().front();
            client.app->touchBegan(posGem[m.x][m.y]);
            client.app->touchEnded(posGem[m.x][m.y]);
        }
        client.app->advanceWallClock(dt);
        client.app->step(1, dt);
    }
    Played p;
    p.score = client.game->getScore();
    p.gems = client.game->getGemCount();
    p.inputs = GameScene::lastGameInputs();
    client.TearDown();
    return p;
}

class VerifyTest : public ServerFolderTest, public ::testing::WithParamInterface<std::string> {
protected:
    VerifyTest() : ServerFolderTest("lustrax-verify") {}
    void SetUp() override {
        ServerFolderTest::SetUp();
        if (GetParam() == "postgres") {
            if (!postgresBaseUrl()) GTEST_SKIP() << POSTGRES_SKIP;
            schema.emplace("lx_verify_" + std::to_string(::getpid()));
            db = schema->url();
        }
    }
    std::optional<TempSchema> schema;
};

INSTANTIATE_TEST_SUITE_P(Backends, VerifyTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST_P(VerifyTest, TheVerifierConfirmsAnHonestScoreAndCatchesARaisedOne) {
    lustrax::server::initCrypto();
    const lustrax::server::Secret secretBytes = lustrax::server::Secret::loadOrCreate(secret);
    const std::int64_t game = currentGame();
    const std::string seed = lustrax::server::boardSeed(secretBytes, game);
    const Played alice = playAs("Alice", 11, game, seed);
    const Played bob = playAs("Bob", 12, game, seed);
    ASSERT_GT(alice.score, 0);
    ASSERT_GT(bob.score, 0);
    EXPECT_EQ(alice.inputs.boardSeed, seed);
    EXPECT_EQ(ReplayPoster::gameNumberOf(alice.inputs), game);

    // The scores are posted after the game, in the posting window of the server's clock.
    ServerProcess server(db, secret, offsetForGameSecond(game, 111),
                         {"--signins-per-minute", "0", "--writes-per-minute", "0"});
    ASSERT_TRUE(server.running());
    std::string aliceKey, bobKey;
    struct Post {
        const char* name;
        const Played& played;
        int raisedBy;
    };
    for (const Post& p : {Post{"Alice", alice, 0}, Post{"Bob", bob, 1}}) {
        Json user = signUp(server.port(), p.name, std::string(p.name) + "@example.org");
        ASSERT_TRUE(user.ok()) << p.name;
        const std::string key = user.str("k");
        (p.raisedBy ? bobKey : aliceKey) = key;
        const std::string score = std::to_string(p.played.score + p.raisedBy);
        Json posted = parse(post(server.port(), "/PostScore",
                                 "n=" + std::string(p.name) + "&k=" + key + "&c=&t=&s=" + score +
                                     "&as=0&ac=" + std::to_string(p.played.gems) + "&bn=0&l=&a=&r=0"));
        ASSERT_TRUE(posted.ok()) << p.name << " " << posted.status();
        ReplayStream stream = p.played.inputs;
        stream.game = game;
        const std::string body = ReplayPoster::body(key, game, encodeReplay(stream));
        EXPECT_LT(body.size(), 96u * 1024) << "within PostReplay's body limit";
        Json kept = parse(post(server.port(), "/PostReplay", body));
        EXPECT_TRUE(kept.ok()) << p.name << " " << kept.status();
        EXPECT_EQ(parse(post(server.port(), "/PostReplay", body)).status(), "Duplicate");
    }
    // A replay without a score of its player is refused.
    Json carol = signUp(server.port(), "Carol", "carol@example.org");
    ASSERT_TRUE(carol.ok());
    EXPECT_EQ(parse(post(server.port(), "/PostReplay",
                         ReplayPoster::body(carol.str("k"), game, encodeReplay(alice.inputs))))
                  .status(),
              "NoScore");

    EXPECT_EQ(server.stop(), 0);

    // At 130 the instant board shows both, before the verifier has been at them.
    ServerProcess board(db, secret, offsetForGameSecond(game, 131),
                        {"--reply-cache-ms", "0", "--verified-scores", "1"});
    ASSERT_TRUE(board.running());
    auto names = [&] { return parse(get(board.port(), "/GetResults?r=0")).strings("u"); };
    auto allTime = [&] { return parse(get(board.port(), "/GetAllTimeBoard")).strings("u"); };
    const std::vector<std::string> both = names();
    EXPECT_EQ(both.size(), 2u);

    testsupport::ChildProcess verifier({LUSTRAX_VERIFY_BIN, "--db", db, "--secret-file", secret, "--assets",
                                        std::getenv("LUSTRAX_ASSET_DIR"), "--once"},
                                       testsupport::environmentWith({"SDL_AUDIODRIVER=dummy"}),
                                       (dir / "verify.out").string(), (dir / "verify.err").string());
    ASSERT_TRUE(verifier.started());
    // --once: it ends when the queue is empty.
    verifier.waitFor([](const std::string&, const std::string&) { return false; }, 120'000);
    EXPECT_EQ(verifier.stop(), 0) << verifier.err();
    const std::string out = verifier.out();
    EXPECT_TRUE(std::regex_search(out, std::regex("score " + std::to_string(alice.score) + ": verified")))
        << out;
    EXPECT_TRUE(std::regex_search(
        out, std::regex("score " + std::to_string(bob.score + 1) + ": mismatch: the replay gives")))
        << out;

    // The raised score leaves the instant board; only the verified one is on the all-time board,
    // and the platform's SubmitScore does not put the other there.
    EXPECT_EQ(names(), (std::vector<std::string>{"Alice"}));
    Json submitted = parse(post(board.port(), "/SubmitScore", "k=" + bobKey + "&s=70000"));
    EXPECT_TRUE(submitted.ok());
    EXPECT_EQ(submitted.num("bs"), 0);
    EXPECT_EQ(parse(post(board.port(), "/SubmitScore", "k=" + aliceKey + "&s=70000")).num("bs"), alice.score);
    EXPECT_EQ(allTime(), (std::vector<std::string>{"Alice"}));
    // The ratings: Alice's average is her verified score, Bob's raised one counts for nothing.
    Json aliceFigures = parse(get(board.port(), "/CheckUser?v=17&k=" + aliceKey));
    Json bobFigures = parse(get(board.port(), "/CheckUser?v=17&k=" + bobKey));
    EXPECT_EQ(aliceFigures.num("av"), alice.score);
    EXPECT_EQ(aliceFigures.num("bs"), alice.score);
    EXPECT_EQ(bobFigures.num("av"), 0);
    EXPECT_EQ(bobFigures.num("bs"), 0);
    EXPECT_EQ(bobFigures.num("tg"), 1);

    const std::string metrics = get(board.port(), "/metrics").body;
    EXPECT_NE(metrics.find("lustrax_verify_queue 0"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("lustrax_verify_outcomes_total{outcome=\"verified\"} 1"), std::string::npos);
    EXPECT_NE(metrics.find("lustrax_verify_outcomes_total{outcome=\"mismatch\"} 1"), std::string::npos);
    EXPECT_NE(metrics.find("lustrax_verify_replay_seconds_count 2"), std::string::npos);
    EXPECT_NE(metrics.find("lustrax_verify_stalled 0"), std::string::npos);
}

}  // namespace

namespace {

class VerifyPoolTest : public ServerFolderTest {
protected:
    VerifyPoolTest() : ServerFolderTest("lustrax-verify-pool") {}
};

// A supervisor (systemd, a script's trap) stops the pool by its first process: the workers stop
// with it.
TEST_F(VerifyPoolTest, APoolStopsWithItsWorkersOnSigterm) {
    lustrax::server::initCrypto();
    lustrax::server::Secret::loadOrCreate(secret);
    testsupport::ChildProcess pool(
        {LUSTRAX_VERIFY_BIN, "--db", db, "--secret-file", secret, "--workers", "3"},
        testsupport::environmentWith({"SDL_AUDIODRIVER=dummy"}), (dir / "pool.out").string(),
        (dir / "pool.err").string());
    ASSERT_TRUE(pool.started());
    auto ready = [](const std::string& out, const std::string&) {
        std::size_t n = 0;
        for (std::size_t at = out.find(" ready"); at != std::string::npos; at = out.find(" ready", at + 1))
            ++n;
        return n == 3;
    };
    ASSERT_TRUE(pool.waitFor(ready, 60'000)) << pool.out() << pool.err();
    EXPECT_NE(pool.out().find("keeping the queue"), std::string::npos);
    EXPECT_EQ(pool.stop(), 0) << pool.err();
}

}  // namespace
