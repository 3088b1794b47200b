// The server with its database gone for a while (PostgreSQL refusing every connection, the ones
// it had cut): requests are refused with 503 and a clear "s" and "msg", nothing that was refused
// is stored, and once the database is back the same server serves again without a restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

// The test database's URL with another database name.
std::string urlOfDatabase(const std::string& name) {
    std::string url = lxtest::postgresBaseUrl();
    std::size_t query = url.find('?');
    std::size_t slash = url.rfind('/', query);
    return url.substr(0, slash + 1) + name + (query == std::string::npos ? "" : url.substr(query));
}

TEST(DatabaseOutage, RequestsGet503UntilTheDatabaseIsBackAndNothingRefusedIsStored) {
    if (!lxtest::postgresBaseUrl()) GTEST_SKIP() << lxtest::POSTGRES_SKIP;
    // A database of its own, so that cutting its connections touches no other test.
    const std::string name = "lx_outage_" + std::to_string(::getpid());
    lxtest::PostgresAdmin admin;
    admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    admin.exec("CREATE DATABASE " + name);
    const std::string url = urlOfDatabase(name);
    testsupport::TempDir dir("lustrax-outage");

    initCrypto();
    const std::string key = newClientKey();
    {
        auto storage = openPostgresStorage(url);
        auto p = storage->createPlayer(NewPlayer{"Ann", "ann@example.org", "-", "", 1});
        ASSERT_TRUE(p);
        storage->addKeyHash(p->id, hashClientKey(key), 1, 8);
    }
    {
        // Inside the posting window; nothing served from memory, so every request meets the database.
        lxtest::ServerProcess s(url, dir / "server.secret", lxtest::offsetForSecond(110, 300),
                                {"--log-level", "warn", "--reply-cache-ms", "0"});
        const std::string score = "n=Ann&k=" + key + "&c=DE&t=&s=777&as=0&ac=80&bn=0&l=&a=&r=0";
        ASSERT_TRUE(lxtest::parse(lxtest::get(s.port(), "/GetLeaderboardExtras?n=Ann")).ok());

        admin.exec("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS false");
        admin.rows("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
        struct Request {
            const char* what;
            std::function<lxtest::HttpReply()> send;
        } requests[] = {
            {"PostScore", [&] { return lxtest::post(s.port(), "/PostScore", score); }},
            {"GetLeaderboardExtras", [&] { return lxtest::get(s.port(), "/GetLeaderboardExtras?n=Ann"); }},
            {"CheckUser", [&] { return lxtest::get(s.port(), "/CheckUser?v=17&k=" + key); }},
            {"readyz", [&] { return lxtest::get(s.port(), "/readyz"); }},
        };
        for (const Request& r : requests) {
            lxtest::HttpReply reply = r.send();
            EXPECT_EQ(reply.status, 503) << r.what << ": " << reply.body;
            lxtest::Json j = lxtest::parse(reply);
            ASSERT_TRUE(j.has("s") && j.has("msg")) << r.what << ": " << reply.body;
            EXPECT_EQ(j.str("s"), "Unavailable") << r.what;
            EXPECT_FALSE(j.str("msg").empty()) << r.what;
        }
        EXPECT_TRUE(lxtest::parse(lxtest::get(s.port(), "/client/time")).ok()) << "what needs no database";

        admin.exec("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS true");
        // Back by itself: a request or two may still meet a connection from before the outage.
        lxtest::Json posted;
        for (int i = 0; i < 20 && !posted.ok(); ++i) {
            posted = lxtest::parse(lxtest::post(s.port(), "/PostScore", score));
            if (!posted.ok()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(posted.ok()) << "the score refused during the outage was not stored, so it is taken now";
        lxtest::Json results = lxtest::parse(lxtest::get(s.port(), "/GetResults?r=0"));
        EXPECT_EQ(results.nums("s"), (std::vector<std::int64_t>{777}));
        EXPECT_EQ(lxtest::parse(lxtest::get(s.port(), "/readyz")).str("s"), "OK");
        EXPECT_EQ(s.stop(), 0);
    }
    admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

}  // namespace
