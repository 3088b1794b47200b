// kill -9 of a server while players post their scores, then a restart on the same database:
// every score that was answered "OK" must be there, counted once. A SIGTERM instead (a graceful
// stop) loses not even a reply: exactly the scores answered "OK" are stored. Runs on SQLite, and
// on PostgreSQL when LUSTRAX_TEST_POSTGRES_URL is set.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/src/Crypto.h"
#include "server/storage/Storage.h"
#include "tests/server/PostgresSchema.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

using namespace lustrax::server;

namespace {

// What one seeded player will post. Score and gems are fixed at seeding, so the totals read back
// after the restart can be checked against them.
struct Seeded {
    std::string name, key;
    std::int64_t score = 0, gems = 0;
};

// Players with keys, written straight to the storage (the sign-in is not what is tested).
std::vector<Seeded> seedPlayers(const std::string& db, int count) {
    initCrypto();
    // Local to this function, so the seeding storage is gone before a test starts its server on
    // the same database.
    auto storage = openStorage(db);
    std::vector<Seeded> out;
    for (int i = 0; i < count; ++i) {
        // Scores differ for each player, so a score credited to the wrong one shows: index 57 gets
        // score 157 and gems 20 + 57 % 50 = 27.
        Seeded s{"dur" + std::to_string(i), newClientKey(), 100 + i, 20 + i % 50};
        auto p = storage->createPlayer(NewPlayer{s.name, s.name + "@example.org", "-", "", 1});
        EXPECT_TRUE(p) << s.name;
        // Stops before p is dereferenced. The vector comes back short, which the callers' size
        // assertion turns into a failed test.
        if (!p) break;
        // The database gets the key's hash, while the key itself stays in Seeded for the requests.
        storage->addKeyHash(p->id, hashClientKey(s.key), 1, 8);
        out.push_back(s);
    }
    return out;
}

// A body that does not parse leaves the document null rather than throwing, so check IsObject()
// before reading members.
rapidjson::Document json(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d;
}

// Gives an empty string for an empty, cut off or non-object body, so a broken reply can never pass
// for "OK".
std::string status(const lxtest::HttpReply& r) {
    auto d = json(r.body);
    return d.IsObject() && d.HasMember("s") && d["s"].IsString() ? d["s"].GetString() : "";
}

// The parameter picks the backend. Both servers of a test open the same db_, and googletest builds
// a new fixture for each test, so no scores carry over.
class DurabilityTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            db_ = "sqlite:" + (dir_ / "server.sqlite");
            return;
        }
        // Skipping in SetUp also keeps the test body from running, so db_ is never used while
        // empty.
        if (!lxtest::postgresBaseUrl()) GTEST_SKIP() << lxtest::POSTGRES_SKIP;
        // The process id keeps test processes running at the same time out of each other's schema.
        schema_.emplace("lx_dur" + std::to_string(::getpid()));
        db_ = schema_->url();
    }

    testsupport::TempDir dir_{"lustrax-durability"};
    std::optional<lxtest::TempSchema> schema_;
    std::string db_;
};

// Posts from several threads, kills the server part way, then compares each player's stored totals
// with the replies the threads saw. The check runs one way: "OK" implies stored, but a stored
// score may lack its reply.
TEST_P(DurabilityTest, EveryScoreAnsweredOkSurvivesAKill9) {
    const int players = 240, posters = 12, killAfterOk = 60;
    std::vector<Seeded> ps = seedPlayers(db_, players);
    ASSERT_EQ(static_cast<int>(ps.size()), players);
    std::string secret = dir_ / "server.secret";
    // Early in the posting window, so the restarted server is still inside it.
    const std::int64_t offset = lxtest::offsetForSecond(109, 200);
    const std::vector<std::string> args = {"--signins-per-minute", "0",   "--writes-per-minute", "0",
                                           "--log-level",          "warn"};

    // One char per player, not vector<bool>: threads write different elements at the same time,
    // and packed bits would share memory.
    std::vector<char> answeredOk(ps.size(), 0);
    std::atomic<int> okCount{0};
    std::atomic<bool> killed{false};
    {
        lxtest::ServerProcess server(db_, secret, offset, args);
        const int port = server.port();
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < posters; ++t) {
            threads.emplace_back([&] {
                // The atomic counter hands each index to one thread, so each player is posted at
                // most once. It can run past the end, hence the bound check before ps is indexed.
                for (int i = next++; i < players && !killed; i = next++) {
                    const Seeded& p = ps[static_cast<std::size_t>(i)];
                    auto r = lxtest::post(port, "/PostScore",
                                          "n=" + lxtest::percentEncode(p.name) + "&k=" + p.key +
                                              "&c=DE&t=&s=" + std::to_string(p.score) +
                                              "&as=0&ac=" + std::to_string(p.gems) + "&bn=0&l=&a=&r=0");
                    if (r.status == 200 && status(r) == "OK") {
                        answeredOk[static_cast<std::size_t>(i)] = 1;
                        ++okCount;
                    }
                }
            });
        }
        // Kill it in the middle of the posting, with requests in flight.
        while (okCount < killAfterOk) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Killed before the flag is set, so the posters are still sending when the process dies.
        // The other order would let them wind down first.
        server.kill9();
        killed = true;
        // After the joins the plain chars in answeredOk can be read safely, and okCount is final.
        // It may exceed 60, since replies keep arriving until the kill takes effect.
        for (auto& t : threads) t.join();
    }
    const int ok = okCount.load();
    ASSERT_GE(ok, killAfterOk);
    ASSERT_LT(ok, players) << "the server was killed after every post; nothing was in flight";

    // Same database, secret file, clock offset and arguments as the killed server.
    lxtest::ServerProcess again(db_, secret, offset, args);
    int stored = 0;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        auto r = lxtest::get(again.port(), "/CheckUser?v=17&k=" + ps[i].key);
        // Has to stop the test on failure: the member reads below need a successful reply.
        ASSERT_EQ(status(r), "OK") << r.body;
        auto d = json(r.body);
        std::int64_t games = d["tg"].GetInt64();
        ASSERT_LE(games, 1) << ps[i].name;
        // Zero games is acceptable for a player whose post got no "OK", so only stored scores are
        // compared.
        if (games == 1) {
            ++stored;
            // Totals and history agree with the one posted score.
            EXPECT_EQ(d["ts"].GetInt64(), ps[i].score) << ps[i].name;
            EXPECT_EQ(d["tc"].GetInt64(), ps[i].gems) << ps[i].name;
            ASSERT_TRUE(d["ma"].IsArray() && d["ma"].Size() == 1) << r.body;
            EXPECT_EQ(d["ma"][0].GetInt64(), ps[i].score);
        }
        if (answeredOk[i]) {
            EXPECT_EQ(games, 1) << ps[i].name << " was answered OK but its score is gone";
        }
    }
    // Scores committed just before the kill may have lost only their reply.
    EXPECT_GE(stored, ok);
    // A stored score also counts as posted for the game: a retry is refused as a duplicate.
    for (std::size_t i = 0; i < ps.size(); ++i) {
        // One answered player is enough for the retry, and the assertion on ok above guarantees
        // there is one.
        if (!answeredOk[i]) continue;
        // Sends score 1, while seeded scores start at 100, so the refusal cannot depend on the
        // retry repeating the same values.
        auto r = lxtest::post(again.port(), "/PostScore",
                              "n=" + lxtest::percentEncode(ps[i].name) + "&k=" + ps[i].key +
                                  "&c=DE&t=&s=1&as=0&ac=1&bn=0&l=&a=&r=0");
        EXPECT_EQ(status(r), "Duplicate") << r.body;
        break;
    }
    EXPECT_EQ(again.stop(), 0);
}

// Same load as the kill test, but the check runs both ways: a score is stored if and only if its
// poster read "OK".
TEST_P(DurabilityTest, AStopUnderLoadAnswersEveryScoreItTookAndStoresExactlyThose) {
    const int players = 240, posters = 16, stopAfterOk = 60;
    std::vector<Seeded> ps = seedPlayers(db_, players);
    ASSERT_EQ(static_cast<int>(ps.size()), players);
    std::string secret = dir_ / "server.secret";
    const std::int64_t offset = lxtest::offsetForSecond(109, 200);
    const std::vector<std::string> args = {"--signins-per-minute", "0",   "--writes-per-minute", "0",
                                           "--log-level",          "warn"};

    // answered marks a reply of any kind. It only words the failure message, telling a refused
    // post from one that got no reply.
    std::vector<char> answeredOk(ps.size(), 0), answered(ps.size(), 0);
    std::atomic<int> okCount{0};
    std::atomic<bool> stopped{false};
    // Starts at a value that cannot pass for a clean exit.
    int exitStatus = -1;
    {
        lxtest::ServerProcess server(db_, secret, offset, args);
        const int port = server.port();
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < posters; ++t) {
            threads.emplace_back([&] {
                for (int i = next++; i < players && !stopped; i = next++) {
                    const Seeded& p = ps[static_cast<std::size_t>(i)];
                    auto r = lxtest::post(port, "/PostScore",
                                          "n=" + lxtest::percentEncode(p.name) + "&k=" + p.key +
                                              "&c=DE&t=&s=" + std::to_string(p.score) +
                                              "&as=0&ac=" + std::to_string(p.gems) + "&bn=0&l=&a=&r=0");
                    if (r.status != 0) answered[static_cast<std::size_t>(i)] = 1;
                    if (r.status == 200 && status(r) == "OK") {
                        answeredOk[static_cast<std::size_t>(i)] = 1;
                        ++okCount;
                    }
                }
            });
        }
        while (okCount < stopAfterOk) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        exitStatus = server.stop();  // SIGTERM with posts in flight; returns once it has exited
        // Set only once the server has exited, so posts keep coming throughout the shutdown. Those
        // that get no reply must turn out not to be stored.
        stopped = true;
        for (auto& t : threads) t.join();
    }
    EXPECT_EQ(exitStatus, 0) << "a graceful stop exits 0";
    const int ok = okCount.load();
    ASSERT_LT(ok, players) << "the server stopped after every post; nothing was in flight";

    lxtest::ServerProcess again(db_, secret, offset, args);
    int stored = 0;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        auto d = json(lxtest::get(again.port(), "/CheckUser?v=17&k=" + ps[i].key).body);
        // Guards the read of "tg", which needs an object that has that member.
        ASSERT_TRUE(d.IsObject() && d.HasMember("tg")) << ps[i].name;
        const std::int64_t games = d["tg"].GetInt64();
        if (games == 1) ++stored;
        // Stored without an answer would be a reply lost in the stop.
        EXPECT_EQ(games, answeredOk[i] ? 1 : 0)
            << ps[i].name << (answered[i] ? " (answered)" : " (no answer: the stop refused the connection)");
    }
    // An exact match, where the kill test can only ask for at least ok.
    EXPECT_EQ(stored, ok);
    EXPECT_EQ(again.stop(), 0);
}

// The backend string is both what SetUp compares and the suffix of the test's name, so a failure
// shows which database it ran on.
INSTANTIATE_TEST_SUITE_P(Backends, DurabilityTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
