// A server stopped while the key reader waits for PostgreSQL (a lock on the keys' table holds its
// batch) with more requests queued behind it: it stops accepting, answers every request it had
// read once the database answers, and exits cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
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

TEST(KeyReadsStop, EveryRequestReadBeforeTheStopGetsItsReply) {
    if (!lxtest::postgresBaseUrl()) GTEST_SKIP() << lxtest::POSTGRES_SKIP;
    const std::string schema = "lx_key_stop" + std::to_string(::getpid());
    lxtest::TempSchema temp(schema);
    testsupport::TempDir dir("lustrax-key-stop");
    initCrypto();
    const std::string key = newClientKey();
    {
        auto storage = openPostgresStorage(temp.url());
        auto p = storage->createPlayer(NewPlayer{"Ann", "ann@example.org", "-", "", 1});
        ASSERT_TRUE(p);
        storage->setTagline(p->id, "held");
        storage->addKeyHash(p->id, hashClientKey(key), 1, 8);
    }
    lxtest::ServerProcess s(temp.url(), dir / "server.secret", lxtest::offsetForSecond(50),
                            {"--log-level", "warn", "--key-reads", "batched", "--reply-cache-ms", "0"});
    ASSERT_TRUE(lxtest::parse(lxtest::get(s.port(), "/CheckUser?v=17&k=" + key)).ok());

    lxtest::PostgresAdmin locker;
    locker.exec("BEGIN; LOCK TABLE " + schema + ".client_keys IN ACCESS EXCLUSIVE MODE");
    constexpr int REQUESTS = 12;
    std::vector<std::future<lxtest::HttpReply>> replies;
    const auto ask = [&] {
        return std::async(std::launch::async,
                          [&] { return lxtest::get(s.port(), "/CheckUser?v=17&k=" + key); });
    };
    replies.push_back(ask());
    // The first one is read and its batch waits for the lock.
    lxtest::PostgresAdmin watcher;
    bool waiting = false;
    for (int i = 0; i < 200 && !waiting; ++i) {
        waiting = watcher.rows(
                      "SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND query LIKE "
                      "'%client_keys%'") > 0;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(waiting) << "the key reader never reached the database";
    for (int i = 1; i < REQUESTS; ++i) replies.push_back(ask());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the rest read and queued
    auto stopped = std::async(std::launch::async, [&] { return s.stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    locker.exec("COMMIT");
    EXPECT_EQ(stopped.get(), 0);
    int answered = 0;
    for (int i = 0; i < REQUESTS; ++i) {
        lxtest::HttpReply r = replies[static_cast<std::size_t>(i)].get();
        if (i > 0 && r.status == 0 && r.head.empty())
            continue;  // not read before the stop: closed unanswered
        ++answered;
        EXPECT_EQ(r.status, 200) << i << ": " << r.head;
        lxtest::Json j = lxtest::parse(r);
        EXPECT_TRUE(j.ok()) << i << ": " << r.body;
        EXPECT_EQ(j.has("tl") ? j.str("tl") : "", "held") << i;
    }
    EXPECT_GE(answered, 1);
    std::printf("answered %d of %d requests sent before the stop\n", answered, REQUESTS);
}

}  // namespace
