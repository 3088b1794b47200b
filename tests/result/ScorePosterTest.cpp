// ScorePoster against a real server: a posting that fails and then succeeds within the window,
// "Duplicate" taken as arrived, "Closed" stopping at once, and failures until the window closes
// ending as not sent. Retry pauses run on frame time, so no test waits for them.
#include <gtest/gtest.h>

#include <atomic>

#include "ResultFixture.h"
#include "scenes/ScorePoster.h"

using testsupport::TestHttpReply;
using testsupport::TestHttpRequest;

namespace {

class ScorePosterTest : public resulttest::ResultFixture {
protected:
    // The server answers the n-th PostScore (0-based) with replies[n], the last one after that.
    void answer(std::vector<TestHttpReply> replies) {
        server.handle("/PostScore", [this, replies](const TestHttpRequest&) {
            size_t n = posts++;
            return replies[std::min(n, replies.size() - 1)];
        });
    }
    static TestHttpReply reply(int status, const std::string& body) {
        TestHttpReply r;
        r.status = status;
        r.body = body;
        return r;
    }
    bool settled(ScorePoster* poster, float dt = 0.1f) {
        return pumpUntil([poster] { return poster->getState() != ScorePoster::State::Sending; }, 8000, dt);
    }
    std::atomic<size_t> posts{0};
};

TEST_F(ScorePosterTest, APostingThatFailsIsRetriedAndArrivesWithinTheWindow) {
    answer({reply(503, "<html>busy</html>"), reply(200, "not json"),
            reply(503, R"({"s":"Unavailable","msg":"The game's database is not answering"})"),
            reply(503, R"({"s":"Busy","msg":"too many connections"})"), reply(200, R"({"s":"OK","g":7})")});
    ScorePoster* poster = ScorePoster::post(g_mApi["PostScore"][0], "n=me&k=0123abcd&s=10");
    ASSERT_TRUE(settled(poster));
    EXPECT_EQ(poster->getState(), ScorePoster::State::Arrived);
    EXPECT_EQ(poster->getAttempts(), 5);
    EXPECT_EQ(server.requests().back().body, "n=me&k=0123abcd&s=10") << "every try sends the same score";
}

TEST_F(ScorePosterTest, ARefusalStopsAndDuplicateMeansItArrived) {
    struct Case {
        std::vector<TestHttpReply> replies;
        ScorePoster::State state;
        int attempts;
    };
    const Case cases[] = {
        {{reply(200, R"({"s":"Closed","msg":"too late"})")}, ScorePoster::State::Refused, 1},
        {{reply(200, R"({"s":"Unknown"})")}, ScorePoster::State::Refused, 1},
        {{reply(500, "oops"), reply(200, R"({"s":"Duplicate"})")}, ScorePoster::State::Arrived, 2},
    };
    for (const Case& c : cases) {
        posts = 0;
        answer(c.replies);
        ScorePoster* poster = ScorePoster::post(g_mApi["PostScore"][0], "s=1");
        ASSERT_TRUE(settled(poster));
        EXPECT_EQ(poster->getState(), c.state);
        EXPECT_EQ(poster->getAttempts(), c.attempts);
        app->step(100, 0.1f);  // no retry follows a final answer
        EXPECT_EQ(posts.load(), static_cast<size_t>(c.attempts));
    }
}

TEST_F(ScorePosterTest, FailuresUntilTheWindowClosesEndAsNotSent) {
    answer({reply(503, "down")});
    setCycleSecond(127);
    ScorePoster* poster = ScorePoster::post(g_mApi["PostScore"][0], "s=1");
    ASSERT_TRUE(pumpUntil([&] { return posts.load() >= 2; }, 8000, 0.1f));
    setCycleSecond(130);  // the window is over before the next try
    ASSERT_TRUE(settled(poster));
    EXPECT_EQ(poster->getState(), ScorePoster::State::NotSent);
    EXPECT_TRUE(poster->hasFailed());
    const size_t tries = posts.load();
    app->step(200, 0.1f);
    EXPECT_EQ(posts.load(), tries);
}

}  // namespace
