// The score posting against a server that breaks in every way in turn: each broken answer is a
// failed try, the next try follows by itself, and the score arrives once the server answers
// properly; while the server stays broken the result page says the score was not sent.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "ResultFixture.h"
#include "engine/ui/Label.h"
#include "scenes/ResultScene.h"
#include "scenes/ScorePoster.h"

namespace {

using Fault = testsupport::TestHttpReply::Fault;

class ScorePosterFaultTest : public resulttest::ResultFixture {
protected:
    // The n-th PostScore (0-based) breaks as faults[n]; later ones are answered "OK".
    void breakAs(std::vector<Fault> faults) {
        server.handle("/PostScore", [this, faults](const testsupport::TestHttpRequest&) {
            size_t n = posts++;
            testsupport::TestHttpReply r;
            r.body = R"({"s":"OK","g":7})";
            if (n < faults.size()) r.fault = faults[n];
            return r;
        });
    }
    std::atomic<size_t> posts{0};
};

TEST_F(ScorePosterFaultTest, EveryBrokenAnswerIsRetriedUntilTheScoreArrives) {
    breakAs({Fault::Drop, Fault::Truncate, Fault::Garbage, Fault::Drop});
    ScorePoster* poster = ScorePoster::post(g_mApi["PostScore"][0], "n=me&k=0123abcd&s=10");
    ASSERT_TRUE(
        pumpUntil([poster] { return poster->getState() != ScorePoster::State::Sending; }, 15000, 0.5f));
    EXPECT_EQ(poster->getState(), ScorePoster::State::Arrived);
    EXPECT_EQ(posts.load(), 5u);
    EXPECT_EQ(server.requests().back().body, "n=me&k=0123abcd&s=10");
}

TEST_F(ScorePosterFaultTest, AServerThatStaysBrokenEndsAsNotSentOnTheResultPage) {
    // The last try fails before the clock's next second or only after it (a reply late under
    // load): either way the notice shows, although a clock that stands still brings no further
    // second.
    for (int lastReplyDelayMs : {0, 300}) {
        SCOPED_TRACE(lastReplyDelayMs);
        open(640, 1136);
        posts = 0;
        server.handle("/PostScore", [this, lastReplyDelayMs](const testsupport::TestHttpRequest&) {
            testsupport::TestHttpReply r;
            r.body = R"({"s":"OK","g":7})";
            r.fault = Fault::Garbage;
            if (++posts >= 2) r.delayMs = lastReplyDelayMs;
            return r;
        });
        server.reply("/GetResults", 200, R"({"u":[],"s":[],"t":[],"tc":[],"c":[]})");
        server.reply("/CheckUser", 200, R"({"s":"OK"})");
        setCycleSecond(127);
        ResultScene::nScore = 100;
        ResultScene::nGem = 10;
        ResultScene::bUnsharedBoard = false;
        app->director()->runWithScene(ResultScene::createScene());
        app->step();
        auto* scene = app->findByType<ResultScene>();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(pumpUntil([this] { return posts.load() >= 2; }, 8000, 0.1f));
        setCycleSecond(130);  // the window closes before the next try
        ASSERT_TRUE(pumpUntil(
            [scene] {
                return scene->getNoticeLabel()->getString().find("could not be sent") != std::string::npos;
            },
            8000, 0.25f))
            << scene->getNoticeLabel()->getString();
        EXPECT_EQ(ScorePoster::latest()->getState(), ScorePoster::State::NotSent);
        EXPECT_EQ(posts.load(), 2u);
    }
}

}  // namespace
