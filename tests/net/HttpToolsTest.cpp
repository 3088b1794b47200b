// HttpTools against a real server on 127.0.0.1: tags and the pending list, "error" for a closed
// port, empty bodies, POST bodies, cancel then reply, replies for screens that are gone, and the
// client key kept out of every logged line.
#include <gtest/gtest.h>
#include <algorithm>

#include "NetTestSupport.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/scene/Scene.h"
#include "engine/services/HttpClient.h"
#include "net/HttpTools.h"
#include "tests/support/TestHttpServer.h"

using nettest::pumpUntil;
using nettest::Recorder;
using testsupport::TestHttpServer;

namespace {

// Sends requests through HttpTools to a small local server and checks three things: what the
// target receives, what the pending list holds and what is logged. Replies are handed over through
// the main queue, so nothing reaches a target until pumpUntil drains it; checks made straight
// after a request therefore see it as still pending. The client, the queue and the pending list
// are shared by the whole process, so the fixture empties them around each test. This key is a
// recognisable value to search for in bodies, replies and log lines.
const char* const kKey = "0123456789abcdef0123456789abcdef";

class HttpToolsTest : public ::testing::Test {
protected:
    // Clears queued replies and the pending list before anything is sent, because a tag is taken
    // from the number of pending requests and leftovers would shift the expected values.
    void SetUp() override {
        engine::MainQueue::shared().clear();
        HttpTools::cancelAllRequest();
        ASSERT_TRUE(server.start());
        recorder = Recorder::make();
    }
    // The order matters: the client is shut down first, then the server, and only then is the
    // queue cleared, so that no late reply is left waiting for the recorder. The recorder is
    // released last, when nothing remains that should call it.
    void TearDown() override {
        engine::HttpClient::shared().shutdown();
        server.stop();
        engine::MainQueue::shared().clear();
        HttpTools::cancelAllRequest();
        recorder->release();
    }

    std::vector<std::string> tags() const {
        std::vector<std::string> out;
        // The list is reached through a pointer that may be null, which counts as nothing pending.
        if (HttpTools::vHttpRequests)
            for (const auto& entry : *HttpTools::vHttpRequests) out.push_back(entry->getTag());
        return out;
    }

    void get(const std::string& path) {
        // The cast turns a member function of Recorder into the general callback type. That is
        // valid only while the target passed with it really is a Recorder.
        HttpTools::requestGet(server.url(path), recorder, static_cast<HttpCallback>(&Recorder::onReply));
    }

    TestHttpServer server;
    Recorder* recorder = nullptr;
    // Built together with the fixture, so it also records what SetUp causes to be logged.
    engine::LogCapture log;
};

TEST_F(HttpToolsTest, TagsFollowThePendingCountAndRepeatAfterCompletion) {
    server.reply("/fast", 200, "first");
    // The 400 ms delay keeps the second request pending while the first one completes and a third
    // is added.
    server.reply("/slow", 200, "second", 400);
    get("/fast");
    get("/slow");
    // A tag is the pending count just before the request is added: 0 for the first, 1 for the
    // second.
    EXPECT_EQ(tags(), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(log.contains("New Http Request was added! 1"));
    EXPECT_TRUE(log.contains("New Http Request was added! 2"));

    ASSERT_TRUE(pumpUntil([&] { return recorder->replies.size() == 1; }));
    EXPECT_EQ(recorder->replies[0], "first");
    EXPECT_TRUE(log.contains("0 completed"));
    EXPECT_TRUE(log.contains("A Http Request was removed! 1"));
    EXPECT_TRUE(log.contains("response code: 200"));
    EXPECT_TRUE(log.contains("response:first"));
    EXPECT_EQ(tags(), (std::vector<std::string>{"1"}));

    get("/fast");
    // After "0" has completed one request is left, so the new one is tagged "1" as well. Tags are
    // therefore not unique, and code that looks up a request must not rely on them being so.
    EXPECT_EQ(tags(), (std::vector<std::string>{"1", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return recorder->replies.size() == 3; }));
    EXPECT_TRUE(tags().empty());
}

TEST_F(HttpToolsTest, UnreachableServerGivesError) {
    TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    // The URL is taken while the server is running, and the server is then stopped, which leaves a
    // well-formed address with nobody listening.
    std::string url = closed.url("/client/ggs");
    closed.stop();
    HttpTools::requestGet(url, recorder, static_cast<HttpCallback>(&Recorder::onReply));
    ASSERT_TRUE(pumpUntil([&] { return !recorder->replies.empty(); }));
    EXPECT_EQ(recorder->replies, (std::vector<std::string>{"error"}));
    EXPECT_TRUE(log.contains("response failed"));
    EXPECT_TRUE(log.contains("error buffer: "));
    // A code of 0 means that no HTTP status was received at all, unlike the 500 in the test of
    // error statuses, whose body is passed on.
    EXPECT_TRUE(log.contains("response code: 0"));
    EXPECT_TRUE(tags().empty());
}

TEST_F(HttpToolsTest, UrlWithoutHostGivesError) {
    // An operation with no URL leaves the query alone as the request URL.
    HttpTools::requestGet("?k=abc", recorder, static_cast<HttpCallback>(&Recorder::onReply));
    // The failure still arrives through the queue like any other reply, so it has to be pumped for
    // too.
    ASSERT_TRUE(pumpUntil([&] { return !recorder->replies.empty(); }));
    EXPECT_EQ(recorder->replies, (std::vector<std::string>{"error"}));
}

TEST_F(HttpToolsTest, EmptyBodyAndErrorStatusAreReplies) {
    server.reply("/empty", 200, "");
    server.reply("/missing", 500, "oops");
    get("/empty");
    // Waiting for the first reply before sending the second fixes their order in the list.
    ASSERT_TRUE(pumpUntil([&] { return recorder->replies.size() == 1; }));
    get("/missing");
    ASSERT_TRUE(pumpUntil([&] { return recorder->replies.size() == 2; }));
    // An empty body stays an empty string, and a 500 delivers its own body; the word "error" is
    // kept for requests that got no response.
    EXPECT_EQ(recorder->replies, (std::vector<std::string>{"", "oops"}));
    EXPECT_TRUE(log.contains("response code: 500"));
}

TEST_F(HttpToolsTest, BinaryBodyIsCopiedByteForByte) {
    // The explicit length of 4 keeps the zero byte and what follows it. A copy that stopped at the
    // zero would deliver just one byte.
    std::string bytes("a\0b\xff", 4);
    server.reply("/bin", 200, bytes);
    get("/bin");
    ASSERT_TRUE(pumpUntil([&] { return !recorder->replies.empty(); }));
    EXPECT_EQ(recorder->replies[0], bytes);
}

TEST_F(HttpToolsTest, PostSendsTheBodyUpToItsFirstZeroByte) {
    server.reply("/PostScore", 200, "{\"s\":\"OK\"}");
    // The 14 bytes are nine of form data, a zero byte and "junk"; only the first nine may reach
    // the server or the log.
    HttpTools::requestPost(server.url("/PostScore"), std::string("n=Ann&s=5\0junk", 14), recorder,
                           static_cast<HttpCallback>(&Recorder::onReply));
    ASSERT_TRUE(pumpUntil([&] { return !recorder->replies.empty(); }));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "n=Ann&s=5");
    EXPECT_TRUE(log.contains("http parm : n=Ann&s=5"));
}

TEST_F(HttpToolsTest, AReplayUploadIsLoggedByItsSizeOnly) {
    server.reply("/PostReplay", 200, "{\"s\":\"OK\"}");
    // The body is 2 + 32 + 7 + 40000 = 40041 bytes long, so the log line must read "http parm :
    // 40041 bytes".
    const std::string body = "k=" + std::string(kKey) + "&g=7&r=" + std::string(40000, 'Q');
    HttpTools::requestPost(server.url("/PostReplay"), body, recorder,
                           static_cast<HttpCallback>(&Recorder::onReply));
    ASSERT_TRUE(pumpUntil([&] { return !recorder->replies.empty(); }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, body) << "sent whole";
    EXPECT_TRUE(log.contains("http parm : " + std::to_string(body.size()) + " bytes"));
    // Neither the key nor any run of the upload may show up, whichever line it is. Failure
    // messages are cut to 80 characters so that they do not print the upload themselves.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("QQQQ"), std::string::npos) << line.substr(0, 80);
        EXPECT_EQ(line.find(kKey), std::string::npos) << line.substr(0, 80);
    }
}

TEST_F(HttpToolsTest, CancelEmptiesTheBookkeepingButTheReplyStillArrives) {
    HttpTools::cancelAllRequest();
    EXPECT_FALSE(log.contains("All Http Requests were removed!")) << "nothing pending: nothing logged";

    // The 200 ms delay makes sure both requests are still in flight when they are cancelled.
    server.reply("/slow", 200, "late", 200);
    get("/slow");
    get("/slow");
    HttpTools::cancelAllRequest();
    // The number logged is the count left after cancelling, not how many were removed.
    EXPECT_TRUE(log.contains("All Http Requests were removed! 0"));
    EXPECT_EQ(HttpTools::pendingCount(), 0u);

    ASSERT_TRUE(pumpUntil([&] { return recorder->replies.size() == 2; }));
    EXPECT_EQ(recorder->replies, (std::vector<std::string>{"late", "late"}));
    // The entries were already gone when the replies came, so there was nothing to take off the
    // list and no such line.
    EXPECT_FALSE(log.contains("A Http Request was removed!"));
    // The single reference is the recorder's own, which TearDown gives back. A higher count would
    // mean a finished request still holds its target.
    EXPECT_EQ(recorder->referenceCount(), 1u) << "no reference on the target is left behind";
}

// A screen node: counts its destruction so the test can see it is not used after it is gone.
class ScreenNode : public engine::Node {
public:
    // The node comes back autoreleased, so it stays alive only once something such as a scene has
    // taken hold of it.
    static ScreenNode* create(int* destroyed) {
        return engine::makeAutoreleased(new ScreenNode(destroyed), [](ScreenNode* n) { return n->init(); });
    }
    void onReply(std::string reply) { replies.push_back(std::move(reply)); }
    std::vector<std::string> replies;

private:
    explicit ScreenNode(int* destroyed) : destroyed_(destroyed) {}
    // Counts into an integer outside the node, which can still be read after the node is
    // destroyed.
    ~ScreenNode() override { ++*destroyed_; }
    int* destroyed_;
};

TEST_F(HttpToolsTest, ReplyForAScreenThatIsGoneIsDroppedAndReplyForOneOnStageArrives) {
    engine::HeadlessApp app;
    engine::Scene* scene = engine::Scene::create();
    int goneDestroyed = 0, stayingDestroyed = 0;
    ScreenNode* gone = ScreenNode::create(&goneDestroyed);
    ScreenNode* staying = ScreenNode::create(&stayingDestroyed);
    scene->addChild(gone);
    scene->addChild(staying);
    app.director()->runWithScene(scene);
    app.step();
    // The node has to be on stage when its request starts, or the test would not show a screen
    // that goes away later.
    ASSERT_TRUE(gone->isRunning());

    server.reply("/slow", 200, "{\"s\":\"OK\"}", 300);
    HttpTools::requestGet(server.url("/slow"), gone, static_cast<HttpCallback>(&ScreenNode::onReply));
    HttpTools::requestGet(server.url("/slow"), staying, static_cast<HttpCallback>(&ScreenNode::onReply));
    // The recorder is not a node and has no stage to leave, so its reply must arrive whatever
    // happens to the scene.
    HttpTools::requestGet(server.url("/slow"), recorder, static_cast<HttpCallback>(&Recorder::onReply));
    gone->removeFromParent();  // the screen goes away while its request is in flight
    app.step();

    // Destruction is waited for rather than expected right after the removal, so the test does not
    // depend on when the last reference is dropped.
    ASSERT_TRUE(pumpUntil(
        [&] { return goneDestroyed == 1 && staying->replies.size() == 1 && recorder->replies.size() == 1; }));
    EXPECT_TRUE(log.contains("reply dropped: its screen is gone"));
    EXPECT_EQ(staying->replies[0], "{\"s\":\"OK\"}");
    EXPECT_EQ(stayingDestroyed, 0);
}

TEST_F(HttpToolsTest, ClientKeyNeverReachesALogLine) {
    // The spaces around the colon are deliberate: the key must be masked in this form too, and the
    // check below expects the spacing to be kept.
    server.reply("/CheckUser", 200, std::string("{\"s\":\"OK\",\"k\" : \"") + kKey + "\",\"n\":\"Ann\"}");
    server.reply("/PostScore", 200, "{\"s\":\"OK\"}");
    // The three requests place the key at the end of a query, in the middle of a POST body and at
    // the start of a query.
    HttpTools::requestGet(server.url(std::string("/CheckUser?v=17&k=") + kKey), recorder,
                          static_cast<HttpCallback>(&Recorder::onReply));
    HttpTools::requestPost(server.url("/PostScore"), std::string("n=Ann&k=") + kKey + "&c=de&s=10", recorder,
                           static_cast<HttpCallback>(&Recorder::onReply));
    HttpTools::requestGet(server.url(std::string("/CheckUser?k=") + kKey + "&v=17"), recorder,
                          static_cast<HttpCallback>(&Recorder::onReply));
    ASSERT_TRUE(pumpUntil([&] { return recorder->replies.size() == 3; }));

    // The server and the target get the real key (the replies may complete in any order).
    auto requests = server.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.query.find(kKey) != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(recorder->replies.begin(), recorder->replies.end(),
                            [](const std::string& reply) { return reply.find(kKey) != std::string::npos; }));
    // Covers every captured line, including the logged URL, POST body and reply text; the checks
    // after it show that the rest of the text stays readable.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_TRUE(log.contains("CheckUser?v=17&k=***"));
    EXPECT_TRUE(log.contains("http parm : n=Ann&k=***&c=de&s=10"));
    EXPECT_TRUE(log.contains("\"k\" : \"***\""));
    EXPECT_TRUE(log.contains("CheckUser?k=***&v=17"));
}

}  // namespace
