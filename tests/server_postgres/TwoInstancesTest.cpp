// Two lustrax-server processes on one PostgreSQL database and one secret serve the same game:
// the same seed, a score posted to one in the other's results, a second post of it refused by
// the other, and a key issued by one accepted by the other.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <string>

#include "server/src/Crypto.h"
#include "server/storage/Storage.h"
#include "tests/server/PostgresSchema.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

using namespace lustrax::server;

namespace {

rapidjson::Document json(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d;
}

TEST(TwoInstances, ServeOneGameFromOneDatabase) {
    if (!lxtest::postgresBaseUrl()) GTEST_SKIP() << lxtest::POSTGRES_SKIP;
    lxtest::TempSchema schema("lx_two" + std::to_string(::getpid()));
    const std::string& url = schema.url();
    testsupport::TempDir dir("lustrax-two");
    std::string secret = dir / "server.secret";

    // A player with a key, straight in the database.
    initCrypto();
    std::string key = newClientKey();
    {
        auto storage = openPostgresStorage(url);
        auto p = storage->createPlayer(NewPlayer{"Twin", "twin@example.org", "-", "", 1});
        ASSERT_TRUE(p);
        storage->addKeyHash(p->id, hashClientKey(key), 1, 8);
    }
    {
        const std::int64_t offset = lxtest::offsetForSecond(109, 300);
        const std::vector<std::string> args = {"--log-level", "warn"};
        lxtest::ServerProcess a(url, secret, offset, args);  // creates the secret file
        lxtest::ServerProcess b(url, secret, offset, args);

        auto ga = lxtest::get(a.port(), "/GetGame?k=" + key), gb = lxtest::get(b.port(), "/GetGame?k=" + key);
        ASSERT_EQ(ga.status, 200);
        ASSERT_GE(ga.body.size(), 36u);
        EXPECT_EQ(ga.body.substr(19, 17), gb.body.substr(19, 17)) << ga.body << " / " << gb.body;

        const std::string post = "n=Twin&k=" + key + "&c=DE&t=&s=777&as=0&ac=80&bn=0&l=&a=&r=0";
        auto pa = json(lxtest::post(a.port(), "/PostScore", post).body);
        ASSERT_TRUE(pa.IsObject());
        EXPECT_STREQ(pa["s"].GetString(), "OK");
        auto pb = json(lxtest::post(b.port(), "/PostScore", post).body);
        EXPECT_STREQ(pb["s"].GetString(), "Duplicate");

        auto rb = json(lxtest::get(b.port(), "/GetResults?r=0").body);
        ASSERT_TRUE(rb.IsObject() && rb.HasMember("u") && rb["u"].IsArray());
        ASSERT_EQ(rb["u"].Size(), 1u);
        EXPECT_STREQ(rb["u"][0].GetString(), "Twin");
        EXPECT_EQ(rb["s"][0].GetInt64(), 777);

        auto cb = json(lxtest::get(b.port(), "/CheckUser?v=17&k=" + key).body);
        EXPECT_STREQ(cb["s"].GetString(), "OK");
        EXPECT_EQ(cb["ts"].GetInt64(), 777);
        EXPECT_EQ(a.stop(), 0);
        EXPECT_EQ(b.stop(), 0);
    }
}

}  // namespace
