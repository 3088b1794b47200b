// ReplayPoster against a real server, once the score has arrived: a busy server ("Unavailable",
// "Busy": it stored nothing) is tried again like a network failure, at most three times in all;
// a refusal stops at once and "Duplicate" means an earlier try arrived.
#include <gtest/gtest.h>

#include <atomic>

#include "ResultFixture.h"
#include "scenes/ReplayPoster.h"

using testsupport::TestHttpReply;
using testsupport::TestHttpRequest;

namespace {

class ReplayPosterTest : public resulttest::ResultFixture {
protected:
    void SetUp() override {
        ResultFixture::SetUp();
        g_mApi["PostReplay"] = {server.url("/PostReplay")};
        server.reply("/PostScore", 200, R"({"s":"OK"})");
        stream.startSecond = resulttest::epochForCycle(26);
        stream.frameSteps = {0.016f, 0.017f};
    }
    void TearDown() override {
        ReplayPoster::reset();
        ResultFixture::TearDown();
    }
    static TestHttpReply reply(int status, const std::string& body) {
        TestHttpReply r;
        r.status = status;
        r.body = body;
        return r;
    }

    ReplayStream stream;
};

TEST_F(ReplayPosterTest, ABusyServerIsTriedAgainAndARefusalStops) {
    using State = ReplayPoster::State;
    struct Case {
        std::vector<TestHttpReply> replies;
        State state;
        size_t posts;
    };
    const Case cases[] = {
        {{reply(503, R"({"s":"Unavailable","msg":"The game's database is not answering"})"),
          reply(200, R"({"s":"OK"})")},
         State::Arrived,
         2},
        {{reply(503, R"({"s":"Busy"})")}, State::Dropped, 3},
        {{reply(500, "oops"), reply(200, R"({"s":"Duplicate"})")}, State::Arrived, 2},
        {{reply(200, R"({"s":"Refused","msg":"no score for this game"})")}, State::Dropped, 1},
    };
    for (const Case& c : cases) {
        std::atomic<size_t> posts{0};
        const std::vector<TestHttpReply> replies = c.replies;
        server.handle("/PostReplay", [&posts, replies](const TestHttpRequest&) {
            const size_t n = posts++;
            return replies[std::min(n, replies.size() - 1)];
        });
        ScorePoster* score = ScorePoster::post(g_mApi["PostScore"][0], "s=1");
        ReplayPoster* poster = ReplayPoster::postAfterScore(stream, 5, "0123abcd");
        ASSERT_NE(poster, nullptr);
        ASSERT_TRUE(pumpUntil(
            [&] {
                return score->getState() != ScorePoster::State::Sending &&
                       poster->getState() != State::WaitingForScore && poster->getState() != State::Sending;
            },
            8000, 0.1f));
        EXPECT_EQ(poster->getState(), c.state);
        app->step(100, 0.1f);  // no try follows a final answer
        EXPECT_EQ(posts.load(), c.posts);
    }
}

}  // namespace
