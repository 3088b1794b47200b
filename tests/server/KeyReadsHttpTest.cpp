// The real binary with its keys read in batches (--key-reads batched, nothing kept in memory so
// that every CheckUser and PostScore waits for the key reader): requests sent back to back on one
// connection are answered in their order, and many players at once each get their own reply.
#include <gtest/gtest.h>

#include <thread>

#include "tests/server/ServerHarness.h"

using namespace lxtest;

namespace {

// Each test gets one database and one secret from the base class, and every server it starts uses
// both, so keys handed out by one server still work on the next.
class KeyReadsHttp : public ServerFolderTest {
protected:
    KeyReadsHttp() : ServerFolderTest("lustrax-key-reads") {}

    std::unique_ptr<ServerProcess> at(int second, int gamesAhead = 0) {
        return std::make_unique<ServerProcess>(
            db, secret, offsetForGameSecond(game0_ + gamesAhead, second),
            std::vector<std::string>{"--key-reads", "batched", "--reply-cache-ms", "0",
                                     "--signins-per-minute", "0", "--log-level", "warn"});
    }
    // A sign-up that fails is recorded and yields an empty key; ASSERT_TRUE can't be used here
    // because it needs a function returning void.
    std::string keyOf(ServerProcess& s, const std::string& name) {
        Json j = signUp(s.port(), name, name + "@example.org");
        EXPECT_TRUE(j.ok()) << name;
        return j.ok() ? j.str("k") : std::string();
    }

    // Read once per test, so servers started one after another count from the same game even if
    // the real clock passes into the next one meanwhile.
    const std::int64_t game0_ = currentGame();
};

std::string getRequest(const std::string& target, bool last = false) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (last ? "Connection: close\r\n" : "") +
           "\r\n";
}

TEST_F(KeyReadsHttp, RequestsSentBackToBackOnOneConnectionAreAnsweredInTheirOrder) {
    auto s = at(50);
    const std::string ann = keyOf(*s, "Ann"), ben = keyOf(*s, "Ben");
    for (const auto& [key, tagline] : {std::pair{ann, "ann"}, std::pair{ben, "ben"}})
        ASSERT_TRUE(parse(post(s->port(), "/SetTagline", "v=17&k=" + key + "&m=" + tagline)).ok());
    // An empty s marks a reply that carries no status to compare.
    struct Expected {
        std::string target;
        std::string s;   // "s" of the reply
        std::string tl;  // CheckUser's tagline, telling the players apart
    };
    const std::string unknown = "0123456789abcdef0123456789abcdef";
    // Lookups that wait for the key reader are mixed with other requests, so a reply sent out of
    // turn shows up. If the first two were swapped, both would still say OK, but the tagline "ann"
    // would be missing at index 0.
    const std::vector<Expected> expected = {
        {"/CheckUser?v=17&k=" + ann, "OK", "ann"},
        {"/client/time", "OK", ""},
        {"/CheckUser?v=17&k=" + unknown, "Unauthorized", ""},
        {"/CheckUser?v=17&k=" + ben, "OK", "ben"},
        {"/GetGame?k=" + ann, "", ""},
        {"/CheckUser?v=17&k=" + ann, "OK", "ann"},
        {"/CheckUser?v=16&k=" + ben, "Outdated", ""},
        {"/CheckUser?v=17&k=" + ben, "OK", "ben"},
    };
    std::string bytes;
    // Only the last request (i = 7 of 8) asks for the connection to be closed; asked earlier, the
    // server could drop the requests behind it.
    for (std::size_t i = 0; i < expected.size(); ++i)
        bytes += getRequest(expected[i].target, i + 1 == expected.size());
    std::vector<HttpReply> replies = rawReplies(s->port(), bytes);
    // Must stop the test on a mismatch, since the loop below indexes both vectors with i.
    ASSERT_EQ(replies.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + expected[i].target);
        ASSERT_EQ(replies[i].status, 200) << replies[i].head;
        Json j = parse(replies[i]);
        if (expected[i].s.empty()) {
            EXPECT_FALSE(j.has("msg")) << replies[i].body;  // the seed
            continue;
        }
        EXPECT_EQ(j.status(), expected[i].s) << replies[i].body;
        EXPECT_EQ(j.has("tl") ? j.str("tl") : "", expected[i].tl);
    }
}

TEST_F(KeyReadsHttp, ManyPlayersAtOnceEachGetTheirOwnReply) {
    constexpr int PLAYERS = 8;
    std::vector<std::string> keys;
    {
        auto s = at(50);
        for (int i = 0; i < PLAYERS; ++i) keys.push_back(keyOf(*s, "Racer" + std::to_string(i)));
    }
    // Runs 32 threads, thread n asking for player n % 8. The vector has its full size beforehand
    // and each thread writes only its own element, so no lock is needed; all are joined before the
    // replies are read.
    const auto atOnce = [&](ServerProcess& s, auto ask) {
        std::vector<Json> replies(PLAYERS * 4);
        std::vector<std::thread> threads;
        for (int i = 0; i < PLAYERS * 4; ++i)
            threads.emplace_back([&, i] { replies[i] = ask(s, i % PLAYERS); });
        for (auto& t : threads) t.join();
        return replies;
    };
    {
        auto s = at(109, 0);
        auto posted = atOnce(*s, [&](ServerProcess& server, int i) {
            return parse(post(server.port(), "/PostScore",
                              "k=" + keys[i] + "&s=" + std::to_string(100 + i) + "&ac=50"));
        });
        // Each player posted four times at once: one of them is taken, the others are duplicates.
        for (int i = 0; i < PLAYERS; ++i) {
            int taken = 0;
            for (int copy = 0; copy < 4; ++copy) {
                // Undoes the n % PLAYERS mapping: player 3's four replies are at 3, 11, 19 and 27.
                const Json& r = posted[static_cast<std::size_t>(copy * PLAYERS + i)];
                ASSERT_TRUE(r.ok() || r.status() == "Duplicate") << i;
                taken += r.ok();
            }
            EXPECT_EQ(taken, 1) << i;
        }
    }
    auto s = at(131);
    auto checked = atOnce(*s, [&](ServerProcess& server, int i) {
        return parse(get(server.port(), "/CheckUser?v=17&k=" + keys[i]));
    });
    // Scores differ per player, so a reply given to the wrong one is noticed: n = 13 is player 5,
    // whose "bs" must be 105.
    for (std::size_t n = 0; n < checked.size(); ++n) {
        const int i = static_cast<int>(n % PLAYERS);
        ASSERT_TRUE(checked[n].ok()) << i;
        EXPECT_EQ(checked[n].num("bs"), 100 + i) << i;
        EXPECT_EQ(checked[n].num("tg"), 1) << i;
    }
}

}  // namespace
