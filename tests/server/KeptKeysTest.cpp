// Client keys checked from memory: a key this instance drops, or a profile it changes, shows at
// once; a change made past this instance (another instance, straight in the database) shows
// within the cache time; an unknown key is never kept.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <thread>

#include "server/src/Api.h"
#include "server/src/Text.h"
#include "tests/support/TempDir.h"

using namespace lustrax::server;

namespace {

struct Reply {
    std::string s, msg, tl, k, proof;
};

// Each case runs with the keys read where the request is and with the key reader.
class KeptKeys : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        initCrypto();
        storage_ = openSqliteStorage(dir_ / "db.sqlite");
        auto alice =
            storage_->createPlayer({"Alice", "alice@example.org", hashPassword("password1"), "DE", 0});
        ASSERT_TRUE(alice);
        aliceId_ = alice->id;
        key_ = newClientKey();
        storage_->addKeyHash(aliceId_, hashClientKey(key_), 0, 8);
    }

    std::unique_ptr<Api> api(std::int64_t cacheMs) {
        ApiOptions options;
        options.publicUrls = {"http://127.0.0.1:1"};
        options.batchedKeyReads = GetParam();
        options.replyCacheMs = cacheMs;
        options.signInsPerMinute = 1000;
        options.signInBurst = 1000;
        return std::make_unique<Api>(*storage_, Secret(std::string(32, 'x')), Clock(), options);
    }

    static Reply call(Api& api, std::string_view method, const std::string& path, const std::string& query,
                      const std::string& body = "") {
        ApiRequest request{method, path, query, body, "127.0.0.1"};
        ApiResponse response = api.handle(request);
        if (response.pending) response = response.pending->wait();
        rapidjson::Document doc;
        doc.Parse(response.body.c_str());
        Reply r;
        auto text = [&](const char* name) {
            return doc.IsObject() && doc.HasMember(name) && doc[name].IsString() ? doc[name].GetString() : "";
        };
        r.s = text("s");
        r.msg = text("msg");
        r.tl = text("tl");
        r.k = text("k");
        r.proof = text("proof");
        return r;
    }
    static Reply checkUser(Api& api, const std::string& key) {
        return call(api, "GET", "/CheckUser", "v=17&k=" + key);
    }
    // A new key for Alice through this instance, as the game gets one.
    static std::string signInAgain(Api& api) {
        Reply in = call(api, "POST", "/SignIn", "", "n=Alice&e=alice%40example.org&p=password1");
        EXPECT_EQ(in.s, "OK") << in.msg;
        Reply key =
            call(api, "GET", "/NewUser", "n=Alice&e=alice%40example.org&proof=" + percentEncode(in.proof));
        EXPECT_EQ(key.s, "OK") << key.msg;
        return key.k;
    }
    // What another instance's sign-ins do: eight newer keys, so the oldest stops working.
    void dropTheKeyPastThisInstance() {
        for (int i = 0; i < 8; ++i) storage_->addKeyHash(aliceId_, hashClientKey(newClientKey()), 10 + i, 8);
    }

    testsupport::TempDir dir_{"lustrax-kept-keys"};
    std::unique_ptr<Storage> storage_;
    std::int64_t aliceId_ = 0;
    std::string key_;
};

const char* const EXPIRED = "Your sign-in has expired; please sign in again.";

TEST_P(KeptKeys, AKeyThisInstanceDropsIsRefusedAtOnce) {
    auto a = api(60000);
    ASSERT_EQ(checkUser(*a, key_).s, "OK");  // now kept
    std::string newest;
    for (int i = 0; i < 8; ++i) newest = signInAgain(*a);
    Reply r = checkUser(*a, key_);
    EXPECT_EQ(r.s, "Unauthorized");
    EXPECT_EQ(r.msg, EXPIRED);
    EXPECT_EQ(checkUser(*a, newest).s, "OK");
}

TEST_P(KeptKeys, ATaglineSetHereShowsInTheKeptPlayerAtOnce) {
    auto a = api(60000);
    ASSERT_EQ(checkUser(*a, key_).tl, "");
    ASSERT_EQ(call(*a, "POST", "/SetTagline", "v=17&k=" + key_ + "&m=hello").s, "OK");
    EXPECT_EQ(checkUser(*a, key_).tl, "hello");
}

TEST_P(KeptKeys, AKeyDroppedPastThisInstanceWorksUntilTheCacheTimeIsOver) {
    auto kept = api(60000);
    auto brief = api(300);
    auto none = api(0);
    for (Api* a : {kept.get(), brief.get(), none.get()}) ASSERT_EQ(checkUser(*a, key_).s, "OK");
    dropTheKeyPastThisInstance();
    EXPECT_EQ(checkUser(*kept, key_).s, "OK");
    EXPECT_EQ(checkUser(*none, key_).msg, EXPIRED);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(checkUser(*brief, key_).msg, EXPIRED);
    EXPECT_EQ(checkUser(*kept, key_).s, "OK");
}

TEST_P(KeptKeys, AnUnknownKeyIsLookedUpEveryTime) {
    auto a = api(60000);
    const std::string later = newClientKey();
    EXPECT_EQ(checkUser(*a, later).msg, EXPIRED);
    // Issued past this instance a moment later: it works at once.
    storage_->addKeyHash(aliceId_, hashClientKey(later), 5, 8);
    EXPECT_EQ(checkUser(*a, later).s, "OK");
}

INSTANTIATE_TEST_SUITE_P(KeyReads, KeptKeys, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batched" : "Direct"; });

}  // namespace
