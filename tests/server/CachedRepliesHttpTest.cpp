// The replies lustrax-server keeps in memory (GetLeaderboardExtras, and GetResults once a game's
// posting window has closed) never show something older than this instance's own last change,
// nor, from another instance, older than the cache time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "server/src/Schedule.h"
#include "tests/server/PostgresSchema.h"
#include "tests/server/ServerHarness.h"

using namespace lxtest;

namespace {

class CachedRepliesTest : public ServerFolderTest {
protected:
    CachedRepliesTest() : ServerFolderTest("lustrax-cache") {}

    std::unique_ptr<ServerProcess> at(int second, int ms = 100, std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--signins-per-minute", "0", "--writes-per-minute", "0"});
        return std::make_unique<ServerProcess>(db, secret, offsetForGameSecond(game0_, second, ms), extra);
    }
    // A server that reaches the given moment only after it has started: the time it takes to
    // start, however long, comes out of the lead and not out of the second and a half after it.
    std::unique_ptr<ServerProcess> reaching(int second, int ms) {
        const int lead = 3000;
        auto s = at(second, ms - lead);
        EXPECT_TRUE(waitForServerClock(s->port(), lustrax::server::cycleSecondMs(game0_, second) + ms));
        return s;
    }
    // Every server of a test is in this game, wherever the real clock goes meanwhile.
    const std::int64_t game0_ = currentGame();
    static std::string keyOf(ServerProcess& s, const std::string& name) {
        Json j = signUp(s.port(), name, name + "@example.org");
        EXPECT_TRUE(j.ok()) << name;
        return j.ok() ? j.str("k") : std::string();
    }
    static std::string scoreBody(const std::string& key, int score, const std::string& country = "") {
        return "n=x&k=" + key + "&c=" + country + "&t=&s=" + std::to_string(score) +
               "&as=0&ac=100&bn=0&l=&a=&r=0";
    }
    static Json extras(ServerProcess& s, const std::string& name) {
        return parse(get(s.port(), "/GetLeaderboardExtras?n=" + name));
    }
};

TEST_F(CachedRepliesTest, ThisInstancesProfileChangesShowInTheExtrasAtOnce) {
    auto s = at(60);
    std::string alice = keyOf(*s, "Alice");
    ASSERT_EQ(extras(*s, "Alice").str("t"), "");  // now cached
    ASSERT_TRUE(parse(post(s->port(), "/SetTagline?v=17&k=" + alice + "&m=first", "")).ok());
    EXPECT_EQ(extras(*s, "alice").str("t"), "first");  // any spelling of the name
    ASSERT_TRUE(parse(post(s->port(), "/SetTagline?v=17&k=" + alice + "&m=second", "")).ok());
    EXPECT_EQ(extras(*s, "Alice").str("t"), "second");
    ASSERT_TRUE(
        parse(post(s->port(),
                   "/SetProfileImage?k=" + alice + "&url=" + percentEncode("https://img.example/a.png"), ""))
            .ok());
    EXPECT_EQ(extras(*s, "ALICE").str("url"), "https://img.example/a.png");
    // An unknown name is refused every time, also once it is registered.
    EXPECT_TRUE(extras(*s, "Bob").refused());
    keyOf(*s, "Bob");
    EXPECT_TRUE(extras(*s, "Bob").ok());
}

// Instances share a database on PostgreSQL (an SQLite file takes one server).
TEST_F(CachedRepliesTest, AnotherInstancesChangeShowsWithinTheCacheTime) {
    if (!postgresBaseUrl()) GTEST_SKIP() << POSTGRES_SKIP;
    TempSchema schema("lx_cache" + std::to_string(::getpid()));
    db = schema.url();
    auto a = at(60);
    auto b = at(60);
    std::string alice = keyOf(*a, "Alice");
    ASSERT_TRUE(parse(post(a->port(), "/SetTagline?v=17&k=" + alice + "&m=before", "")).ok());
    ASSERT_EQ(extras(*b, "Alice").str("t"), "before");
    ASSERT_TRUE(parse(post(a->port(), "/SetTagline?v=17&k=" + alice + "&m=after", "")).ok());
    EXPECT_EQ(extras(*a, "Alice").str("t"), "after");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // the default cache time, 2 s
    EXPECT_EQ(extras(*b, "Alice").str("t"), "after");

    // Without the cache another instance's change shows at once.
    auto c = at(60, 100, {"--reply-cache-ms", "0"});
    ASSERT_EQ(extras(*c, "Alice").str("t"), "after");
    ASSERT_TRUE(parse(post(a->port(), "/SetTagline?v=17&k=" + alice + "&m=again", "")).ok());
    EXPECT_EQ(extras(*c, "Alice").str("t"), "again");
}

TEST_F(CachedRepliesTest, ResultsAskedForDuringThePostingWindowAreNotKept) {
    std::string alice, bob;
    {
        auto s = at(60);
        alice = keyOf(*s, "Alice");
        bob = keyOf(*s, "Bob");
    }
    // 1.5 s before the window closes.
    auto s = reaching(128, 500);
    ASSERT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(alice, 500))).ok());
    ASSERT_EQ(parse(get(s->port(), "/GetResults?r=0")).strings("u"), (std::vector<std::string>{"Alice"}));
    ASSERT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(bob, 700))).ok());
    EXPECT_EQ(parse(get(s->port(), "/GetResults?r=0")).strings("u"),
              (std::vector<std::string>{"Bob", "Alice"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));  // now past 130
    ASSERT_EQ(parse(post(s->port(), "/PostScore", scoreBody(bob, 800))).status(), "Closed");
    Json r = parse(get(s->port(), "/GetResults?r=0"));
    EXPECT_EQ(r.strings("u"), (std::vector<std::string>{"Bob", "Alice"}));
    EXPECT_EQ(r.nums("s"), (std::vector<std::int64_t>{700, 500}));
}

TEST_F(CachedRepliesTest, AClosedGamesResultsShowThisInstancesNewTaglineAndCountry) {
    std::string alice;
    {
        auto s = at(60);
        alice = keyOf(*s, "Alice");
    }
    {
        auto s = at(110);
        ASSERT_EQ(extras(*s, "Alice").str("cc"), "");
        // The country a score brings.
        ASSERT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(alice, 500, "de"))).ok());
        EXPECT_EQ(extras(*s, "Alice").str("cc"), "DE");
    }
    auto s = at(131);
    Json first = parse(get(s->port(), "/GetResults?r=0"));  // now kept
    ASSERT_EQ(first.strings("t"), (std::vector<std::string>{""}));
    ASSERT_EQ(first.strings("c"), (std::vector<std::string>{"DE"}));
    const std::string body = get(s->port(), "/GetResults?r=0").body;
    EXPECT_EQ(get(s->port(), "/GetResults?r=0").body, body);  // the kept reply is the same bytes
    ASSERT_TRUE(parse(post(s->port(), "/SetTagline?v=17&k=" + alice + "&m=gg", "")).ok());
    EXPECT_EQ(parse(get(s->port(), "/GetResults?r=0")).strings("t"), (std::vector<std::string>{"gg"}));
    // Another league's board is its own.
    EXPECT_TRUE(parse(get(s->port(), "/GetResults?r=1")).strings("u").empty());
}

}  // namespace
