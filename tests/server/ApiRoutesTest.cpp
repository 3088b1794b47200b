// The route table's policies, driven from the table itself: a new row is covered by being added.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "server/src/Api.h"
#include "tests/support/TempDir.h"

using namespace lustrax::server;

namespace {

// What a test looks at in an answer: the HTTP status and the body's "s" and "msg". A string left
// empty means the body had no such text field.
struct Reply {
    int status = 0;
    std::string s, msg;
};

// Each case runs with the keys read where the request is and with the key reader.
class ApiRoutes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        initCrypto();
        storage_ = openSqliteStorage(dir_ / "db.sqlite");
        auto alice =
            storage_->createPlayer({"Alice", "alice@example.org", hashPassword("password1"), "DE", 0});
        ASSERT_TRUE(alice);
        key_ = newClientKey();
        // The storage gets only the hash; key_ keeps the plain key, which the tests put in their
        // queries as k=.
        storage_->addKeyHash(alice->id, hashClientKey(key_), 0, 8);
    }

    // writeBurst 0: no write allowed at all, so every call that counts against the limit is
    // refused by it.
    std::unique_ptr<Api> api(double writeBurst = 20) {
        ApiOptions options;
        options.publicUrls = {"http://127.0.0.1:1"};
        options.batchedKeyReads = GetParam();
        options.writeBurst = writeBurst;
        return std::make_unique<Api>(*storage_, Secret(std::string(32, 'x')), Clock(), options);
    }

    // Calls one row as a client would. A row that names no method is called with GET, and the body
    // is always empty, so parameters travel in the query alone.
    static Reply call(Api& api, const Api::Route& route, const std::string& query) {
        std::string path = "/" + std::string(route.name);
        ApiRequest request{route.method.empty() ? "GET" : route.method, path, query, "", "127.0.0.1"};
        ApiResponse response = api.handle(request);
        // With batched key reads handle() may return before the key has been read; the real reply
        // then comes from wait(), which blocks until it is there.
        if (response.pending) response = response.pending->wait();
        rapidjson::Document doc;
        doc.Parse(response.body.c_str());
        Reply r;
        r.status = response.status;
        if (doc.IsObject() && doc.HasMember("s") && doc["s"].IsString()) r.s = doc["s"].GetString();
        if (doc.IsObject() && doc.HasMember("msg") && doc["msg"].IsString()) r.msg = doc["msg"].GetString();
        return r;
    }

    // The query prefix that gets a call past the version check; without it a versioned row would
    // answer "Outdated" and its key check would never be reached. The trailing & lets callers
    // append their own parameters directly.
    static std::string versionOf(const Api::Route& route) {
        return route.policy.version ? "v=" + std::to_string(CLIENT_PROTOCOL) + "&" : "";
    }

    // Members are destroyed in reverse order, so storage_ goes before the directory that holds its
    // database file.
    testsupport::TempDir dir_{"lustrax-routes"};
    std::unique_ptr<Storage> storage_;
    std::string key_;
};

bool needsKey(const Api::Route& route) {
    return route.policy.key == Api::KeyMode::Required || route.policy.key == Api::KeyMode::SignInProof;
}

TEST_P(ApiRoutes, EveryRowThatNeedsAKeyRefusesACallWithoutOneOrWithAWrongOne) {
    auto a = api();
    int rows = 0;
    for (const Api::Route& route : Api::routes()) {
        if (!needsKey(route)) continue;
        ++rows;
        SCOPED_TRACE(std::string(route.name));
        // The refusal is in the body: the HTTP status stays 200.
        Reply none = call(*a, route, versionOf(route) + "n=Alice");
        EXPECT_EQ(none.status, 200);
        EXPECT_EQ(none.s, "Unauthorized");
        EXPECT_EQ(none.msg, "Please sign in first.");

        const bool proof = route.policy.key == Api::KeyMode::SignInProof;
        Reply wrong =
            call(*a, route,
                 versionOf(route) + "n=Alice&" +
                     (proof ? "proof=1.Alice.99999999999999.00" : "k=0123456789abcdef0123456789abcdef"));
        EXPECT_EQ(wrong.s, "Unauthorized");
        EXPECT_EQ(wrong.msg, proof ? "The sign-in could not be confirmed; please sign in again."
                                   : "Your sign-in has expired; please sign in again.");
    }
    // A lower bound, so that the test cannot pass by having skipped the rows it is meant to check.
    EXPECT_GE(rows, 14);  // the game's player operations and the platform's SubmitScore
}

TEST_P(ApiRoutes, EveryVersionedRowRefusesAnOldClientBeforeLookingAtTheKey) {
    auto a = api();
    int rows = 0;
    for (const Api::Route& route : Api::routes()) {
        if (!route.policy.version) continue;
        ++rows;
        SCOPED_TRACE(std::string(route.name));
        // No version, an old one with an empty key, and an old one with a valid key all get the
        // same answer. "Unauthorized" for the first two would mean the key was looked at first.
        for (const std::string& query : {std::string(), "v=16&k=" + std::string(), "v=16&k=" + key_}) {
            Reply r = call(*a, route, query);
            EXPECT_EQ(r.s, "Outdated") << query;
            EXPECT_EQ(r.msg, "Please update the game.") << query;
        }
    }
    EXPECT_GE(rows, 2);  // CheckUser, SetTagline
}

TEST_P(ApiRoutes, EveryWritingRowCountsAgainstTheWriteLimitAndNoOtherRowDoes) {
    auto a = api(0);
    int writes = 0;
    for (const Api::Route& route : Api::routes()) {
        // Rows that take a sign-in proof are left out, since key_ would not get a call past their
        // check.
        if (route.policy.key != Api::KeyMode::Required) continue;
        SCOPED_TRACE(std::string(route.name));
        // No other parameters are sent, so a writing row has to reach its limit before it
        // complains about missing ones. The other rows may answer with an error of their own; only
        // 429 and "Unauthorized" are ruled out.
        Reply r = call(*a, route, versionOf(route) + "k=" + key_);
        if (route.policy.writeLimit) {
            ++writes;
            EXPECT_EQ(r.status, 429);
            EXPECT_EQ(r.s, "Error");
            EXPECT_EQ(r.msg, "Too many changes; please wait a minute.");
        } else {
            EXPECT_NE(r.status, 429) << r.msg;
            EXPECT_NE(r.s, "Unauthorized") << r.msg;
        }
    }
    EXPECT_GE(writes, 8);
}

// Bool() runs each test with false and true, and the name generator ends the test names in Direct
// and Batched.
INSTANTIATE_TEST_SUITE_P(KeyReads, ApiRoutes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batched" : "Direct"; });

}  // namespace
