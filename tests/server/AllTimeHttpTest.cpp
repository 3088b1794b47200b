// The platform leaderboard's operations through the real lustrax-server: "SubmitScore" keeps each
// player's best (GET or POST, keyed, bounded, rate-limited) and "GetAllTimeBoard" answers the top
// 100 with the caller's rank; both are listed in the configuration.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "server/storage/ReplayStore.h"
#include "server/storage/Storage.h"
#include "tests/server/ServerHarness.h"

using namespace lxtest;

namespace {

class AllTimeTest : public ServerFolderTest {
protected:
    AllTimeTest() : ServerFolderTest("lustrax-alltime") {}

    std::unique_ptr<ServerProcess> start(std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--signins-per-minute", "0"});
        return std::make_unique<ServerProcess>("sqlite:" + dbPath, secret, offsetForSecond(50), extra);
    }

    std::string keyOf(ServerProcess& s, const std::string& name) {
        Json j = signUp(s.port(), name, name + "@example.org");
        EXPECT_TRUE(j.ok()) << name;
        return j.ok() ? j.str("k") : "";
    }

    Json submitGet(ServerProcess& s, const std::string& key, const std::string& score) {
        return parse(get(s.port(), "/SubmitScore?k=" + key + "&s=" + score));
    }
    Json submitPost(ServerProcess& s, const std::string& key, const std::string& score) {
        return parse(post(s.port(), "/SubmitScore", "k=" + key + "&s=" + score));
    }
    Json board(ServerProcess& s, const std::string& key = "") {
        return parse(get(s.port(), "/GetAllTimeBoard" + (key.empty() ? std::string() : "?k=" + key)));
    }
};

// Bob posted five honest 300s and one forged 60000 the verifier found out; Alice five verified
// games and one more nobody has verified yet. With --verified-scores 1 the forged score is on no
// board and in no rating, and SubmitScore cannot raise a best; without it both count as before.
TEST_F(AllTimeTest, WhereOnlyVerifiedScoresCountAForgedScoreReachesNeitherBoardNorRating) {
    std::string alice, bob;
    {
        auto s = start();
        alice = keyOf(*s, "Alice");
        bob = keyOf(*s, "Bob");
        ASSERT_EQ(s->stop(), 0);
    }
    {
        auto storage = lustrax::server::openStorage(db);
        auto replays = lustrax::server::openReplayStore(db);
        struct Game {
            const char* name;
            std::int64_t game, score;
            std::string_view outcome;
        };
        const Game games[] = {
            {"Alice", 1, 1000, lustrax::server::OUTCOME_VERIFIED},
            {"Alice", 2, 1100, lustrax::server::OUTCOME_VERIFIED},
            {"Alice", 3, 900, lustrax::server::OUTCOME_VERIFIED},
            {"Alice", 4, 1200, lustrax::server::OUTCOME_VERIFIED},
            {"Alice", 5, 800, lustrax::server::OUTCOME_VERIFIED},
            {"Alice", 6, 2000, ""},
            {"Bob", 1, 300, lustrax::server::OUTCOME_VERIFIED},
            {"Bob", 2, 300, lustrax::server::OUTCOME_VERIFIED},
            {"Bob", 3, 60000, lustrax::server::OUTCOME_MISMATCH},
            {"Bob", 4, 300, lustrax::server::OUTCOME_VERIFIED},
            {"Bob", 5, 300, lustrax::server::OUTCOME_VERIFIED},
            {"Bob", 6, 300, lustrax::server::OUTCOME_VERIFIED},
        };
        for (const Game& g : games) {
            const std::int64_t id = storage->findPlayerByName(g.name)->id;
            ASSERT_EQ(storage->recordScore({id, g.game, g.score, 50, 0, 100 + g.game}),
                      lustrax::server::RecordResult::Accepted);
            ASSERT_EQ(replays->put(id, g.game, "r", 1000), lustrax::server::ReplayPut::Kept);
            if (!g.outcome.empty()) {
                ASSERT_TRUE(replays->setOutcome(id, g.game, g.outcome, "", 10, 2000));
            }
        }
    }
    struct Mode {
        const char* flag;
        std::vector<std::string> board;
        std::vector<std::int64_t> scores;
        std::int64_t bobRating, bobBest, bobLeague, aliceRating;
        std::int64_t bobBestAfterSubmit;
    };
    const Mode modes[] = {
        {"1", {"Alice", "Bob"}, {1200, 300}, 300, 300, 1, 1000, 300},
        {"0", {}, {}, (5 * 300 + 60000) / 6, 60000, 5, (1000 + 1100 + 900 + 1200 + 800 + 2000) / 6, 70000},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(std::string("--verified-scores ") + m.flag);
        auto s = start({"--verified-scores", m.flag, "--reply-cache-ms", "0"});
        Json b = board(*s, bob);
        EXPECT_EQ(b.strings("u"), m.board);
        EXPECT_EQ(b.nums("sc"), m.scores);
        Json bobFigures = parse(get(s->port(), "/CheckUser?v=17&k=" + bob));
        ASSERT_TRUE(bobFigures.ok());
        EXPECT_EQ(bobFigures.num("av"), m.bobRating);
        EXPECT_EQ(bobFigures.num("bs"), m.bobBest);
        EXPECT_EQ(bobFigures.num("rn"), m.bobLeague);
        EXPECT_EQ(bobFigures.num("tg"), 6) << "every posted game counts as played";
        EXPECT_EQ(parse(get(s->port(), "/CheckUser?v=17&k=" + alice)).num("av"), m.aliceRating);
        // The platform's leaderboard call cannot raise what the verifier decides.
        EXPECT_EQ(submitPost(*s, bob, "70000").num("bs"), m.bobBestAfterSubmit);
        if (std::string(m.flag) == "1") {
            EXPECT_EQ(board(*s).strings("u"), m.board);
            // Alice's sixth game has waited since long before this server's clock with no
            // verifier claiming it: the log and /metrics say the verifiers are gone.
            const std::string metrics = get(s->port(), "/metrics").body;
            EXPECT_NE(metrics.find("lustrax_verify_stalled 1"), std::string::npos) << metrics;
            EXPECT_NE(metrics.find("lustrax_verify_queue 1"), std::string::npos);
            EXPECT_TRUE(std::regex_search(metrics,
                                          std::regex("\nlustrax_verify_last_claim_age_seconds [0-9]{9,}\\.")))
                << "the outcomes were recorded in 1970";
            bool logged = false;
            for (int i = 0; i < 100 && !logged; ++i) {
                std::ifstream log(s->logPath());
                logged = std::string(std::istreambuf_iterator<char>(log), {})
                             .find("event=verifier_stalled waiting=1") != std::string::npos;
                if (!logged) ::usleep(50'000);
            }
            EXPECT_TRUE(logged);
        }
        EXPECT_EQ(s->stop(), 0);
    }
}

TEST_F(AllTimeTest, ConfigurationListsBothOperations) {
    auto s = start({"--public-url", "http://a.example:1", "--public-url", "http://b.example:2"});
    Json j = parse(get(s->port(), "/client/ggs"));
    ASSERT_TRUE(j.ok());
    for (const char* op : {"SubmitScore", "GetAllTimeBoard"}) {
        ASSERT_TRUE(j.has(op)) << op;
        EXPECT_EQ(j.strings(op), (std::vector<std::string>{std::string("http://a.example:1/") + op,
                                                           std::string("http://b.example:2/") + op}));
    }
}

TEST_F(AllTimeTest, SubmitScoreKeepsTheBestByGetAndByPost) {
    auto s = start();
    std::string key = keyOf(*s, "Alice");
    ASSERT_FALSE(key.empty());
    struct Step {
        bool byPost;
        const char* score;
        std::int64_t best;
    };
    const Step steps[] = {{false, "500", 500}, {true, "300", 500}, {true, "900", 900}, {false, "0", 900}};
    for (const auto& step : steps) {
        Json j = step.byPost ? submitPost(*s, key, step.score) : submitGet(*s, key, step.score);
        ASSERT_TRUE(j.ok()) << step.score;
        EXPECT_EQ(j.num("bs"), step.best) << step.score;
        EXPECT_EQ(j.num("rk"), 1) << step.score;
    }
    Json b = board(*s, key);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b.strings("u"), std::vector<std::string>{"Alice"});
    EXPECT_EQ(b.nums("sc"), std::vector<std::int64_t>{900});
    EXPECT_EQ(b.strings("c"), std::vector<std::string>{""});
    EXPECT_EQ(b.num("rk"), 1);
    EXPECT_EQ(b.num("bs"), 900);
    // The best lives in the database, not in the process.
    EXPECT_EQ(s->stop(), 0);
    auto again = start();
    EXPECT_EQ(board(*again).nums("sc"), std::vector<std::int64_t>{900});
}

TEST_F(AllTimeTest, RefusalsWithoutAKeyAndOutsideTheBounds) {
    auto s = start();
    std::string key = keyOf(*s, "Alice");
    ASSERT_FALSE(key.empty());
    struct Case {
        std::string key, score, status;
    };
    const std::vector<Case> cases = {
        {"", "100", "Unauthorized"},
        {"0123456789abcdef0123456789abcdef", "100", "Unauthorized"},  // well formed, nobody's
        {"'%20OR%20'1'='1", "100", "Unauthorized"},
        {key, "", "Error"},
        {key, "abc", "Error"},
        {key, "12.5", "Error"},
        {key, "-1", "Error"},
        {key, "72101", "Error"},  // one above the most a game can score
        {key, "99999999999999999999999", "Error"},
    };
    for (const auto& c : cases) {
        Json j = submitPost(*s, c.key, c.score);
        EXPECT_TRUE(j.refused()) << c.key << " " << c.score;
        EXPECT_EQ(j.status(), c.status) << c.key << " " << c.score;
    }
    EXPECT_TRUE(board(*s).strings("u").empty());  // nothing refused was kept
    // The bound itself is a possible score.
    Json top = submitGet(*s, key, "72100");
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(top.num("bs"), 72100);
    // A wrong key on the board is refused; no key gives the board without a rank.
    EXPECT_EQ(board(*s, "0123456789abcdef0123456789abcdef").status(), "Unauthorized");
    Json guest = board(*s);
    ASSERT_TRUE(guest.ok());
    EXPECT_FALSE(guest.has("rk"));
    EXPECT_EQ(guest.nums("sc"), std::vector<std::int64_t>{72100});
    // Methods.
    EXPECT_EQ(parse(post(s->port(), "/GetAllTimeBoard", "")).status() != "OK", true);
    EXPECT_EQ(rawRequest(s->port(), "PUT /SubmitScore?k=" + key +
                                        "&s=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
                                        "Connection: close\r\n\r\n")
                  .status,
              405);
}

TEST_F(AllTimeTest, SubmissionsAreRateLimitedPerPlayer) {
    auto s = start({"--writes-per-minute", "1"});
    std::string key = keyOf(*s, "Alice");
    ASSERT_FALSE(key.empty());
    int limited = 0;
    for (int i = 0; i < 23; ++i) {
        HttpReply r = get(s->port(), "/SubmitScore?k=" + key + "&s=" + std::to_string(i));
        if (r.status == 429) ++limited;
    }
    EXPECT_EQ(limited, 3);  // after the burst of 20
    // Another player has a bucket of its own.
    std::string other = keyOf(*s, "Bob");
    EXPECT_TRUE(submitGet(*s, other, "5").ok());
}

TEST_F(AllTimeTest, BoardIsTheTopHundredBestFirstWithTiesByTimeAndTheCallersRank) {
    // 120 players straight into the database the server then serves (signing that many up over
    // HTTP would be mostly Argon2id).
    {
        auto storage = lustrax::server::openSqliteStorage(dbPath);
        for (int i = 0; i < 120; ++i) {
            auto p = storage->createPlayer({"p" + std::to_string(i), "p" + std::to_string(i) + "@example.org",
                                            "x", i % 2 ? "DE" : "", 1000});
            ASSERT_TRUE(p);
            storage->submitAllTimeScore(p->id, 100 + 10 * i, 1000 + i);
        }
    }
    auto s = start();
    std::string alice = keyOf(*s, "Alice"), bob = keyOf(*s, "Bob"), carol = keyOf(*s, "Carol");
    ASSERT_FALSE(alice.empty() || bob.empty() || carol.empty());
    // Bob reaches 5000 before Alice: the tie goes to Bob; Carol sits below the cut.
    ASSERT_TRUE(submitGet(*s, bob, "5000").ok());
    ASSERT_TRUE(submitGet(*s, alice, "5000").ok());
    ASSERT_TRUE(submitGet(*s, carol, "1").ok());
    Json b = board(*s, carol);
    ASSERT_TRUE(b.ok());
    auto names = b.strings("u");
    auto scores = b.nums("sc");
    auto countries = b.strings("c");
    ASSERT_EQ(names.size(), 100u);
    ASSERT_EQ(scores.size(), 100u);
    ASSERT_EQ(countries.size(), 100u);
    EXPECT_EQ(names[0], "Bob");
    EXPECT_EQ(names[1], "Alice");
    EXPECT_EQ(scores[1], 5000);
    EXPECT_EQ(names[2], "p119");
    EXPECT_EQ(countries[2], "DE");
    EXPECT_EQ(names[3], "p118");
    EXPECT_EQ(countries[3], "");
    EXPECT_EQ(names[99], "p22");
    for (std::size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1], scores[i]) << i;
    EXPECT_EQ(b.num("rk"), 123);  // below all 120 and both of the tie
    EXPECT_EQ(b.num("bs"), 1);
    Json a = board(*s, alice);
    EXPECT_EQ(a.num("rk"), 2);
    // The keys never reach the server's log.
    EXPECT_EQ(s->stop(), 0);
    std::ifstream log(s->logPath());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("SubmitScore"), std::string::npos);
    for (const auto& k : {alice, bob, carol}) EXPECT_EQ(text.find(k), std::string::npos);
}

}  // namespace
