// The HTTP client against the test server on 127.0.0.1: bodies and codes, POST bodies, failures,
// empty bodies, the per-host connection limit, cancel, shutdown, and callbacks that only ever run
// inside MainQueue::drain on the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/base/MainQueue.h"
#include "engine/services/HttpClient.h"
#include "tests/support/TestHttpServer.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using testsupport::TestHttpServer;

namespace {

// Runs the HTTP client against a local server and checks what reaches the callbacks, and when.
// Transfers go on in the background, and their completions wait in the shared MainQueue until the
// test drains it. send wraps each request in a callback that checks it runs once, on the test's
// thread and during a drain, and then stores the response; pumpUntil does the draining until the
// expected responses are in. Cancel and shutdown are tested both for replies still on their way
// and for completions already queued.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The queue is shared by the whole process, so anything left by an earlier test would run
        // in this one.
        engine::MainQueue::shared().clear();
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        // The client stops first so that no transfer is running when the server goes away. The
        // queue is cleared last, since completions left in it could refer to this fixture.
        client.shutdown();
        server.stop();
        engine::MainQueue::shared().clear();
    }

    // Sends a request whose callback checks where it runs and stores the response.
    unsigned long send(HttpRequest request, std::optional<HttpResponse>& into) {
        // into is held by reference, so the caller's optional must outlive the request, or the
        // request must be cancelled or shut down first.
        return client.send(request, [this, &into](const HttpResponse& response) {
            EXPECT_TRUE(draining) << "callback ran outside MainQueue::drain";
            EXPECT_EQ(std::this_thread::get_id(), testThread) << "callback ran on another thread";
            EXPECT_FALSE(into.has_value()) << "callback ran twice";
            into = response;
        });
    }

    HttpRequest get(const std::string& path) {
        HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    // Drains the main queue until the condition holds; false after the time-out.
    template <typename Condition>
    bool pumpUntil(Condition done, int timeoutMs = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The flag is true only around the drain, which is how the callback in send can tell
            // that it was called from there.
            draining = true;
            engine::MainQueue::shared().drain();
            draining = false;
            // The condition is tested after a drain and before the clock, so a response that
            // arrives in the last round still counts.
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    TestHttpServer server;
    HttpClient client;
    bool draining = false;
    // Set when the fixture is built, which happens on the thread that runs the test.
    std::thread::id testThread = std::this_thread::get_id();
};

TEST_F(HttpClientTest, GetDeliversCodeAndBodyOnTheMainLoop) {
    server.reply("/client/ggs", 200, "{\"s\":\"OK\"}");
    server.reply("/missing", 404, "nope");
    std::optional<HttpResponse> ok, missing;
    HttpRequest request = get("/client/ggs?name=Guest");
    request.tag = "0";
    send(request, ok);
    send(get("/missing"), missing);

    // Nothing runs until the main loop drains, however long we wait.
    ASSERT_TRUE(server.waitForRequests(2, 5000));
    // The server has seen both requests by now; the pause gives the replies time to come back, so
    // an empty result means that they are waiting for the drain.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ok.has_value());

    ASSERT_TRUE(pumpUntil([&] { return ok && missing; }));
    EXPECT_TRUE(ok->succeeded);
    EXPECT_EQ(ok->responseCode, 200);
    EXPECT_EQ(ok->body, "{\"s\":\"OK\"}");
    EXPECT_EQ(ok->tag, "0");
    // Any status the server sends is a reply.
    EXPECT_TRUE(missing->succeeded);
    EXPECT_EQ(missing->responseCode, 404);
    EXPECT_EQ(missing->body, "nope");

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The two went out in parallel, so they may arrive in either order.
    const auto& config = seen[0].path == "/client/ggs" ? seen[0] : seen[1];
    EXPECT_EQ(config.method, "GET");
    EXPECT_EQ(config.path, "/client/ggs");
    EXPECT_EQ(config.query, "name=Guest");
}

TEST_F(HttpClientTest, PostBodyReachesTheServerByteForByte) {
    server.handle("/PostScore", [](const testsupport::TestHttpRequest& request) {
        testsupport::TestHttpReply reply;
        reply.body = "got " + std::to_string(request.body.size());
        return reply;
    });
    const char raw[] = "score=1200&gem=3&name=a%26b&raw=\x01\x00\x02";
    // The body contains a zero byte, so its length comes from the array: 36 bytes less the closing
    // null is 35. Taken as a plain C string it would stop after 33.
    std::string body(raw, sizeof raw - 1);
    HttpRequest request = get("/PostScore");
    request.method = HttpRequest::Method::Post;
    request.body = body;
    std::optional<HttpResponse> response;
    send(request, response);
    ASSERT_TRUE(pumpUntil([&] { return response.has_value(); }));
    EXPECT_TRUE(response->succeeded);
    EXPECT_EQ(response->body, "got " + std::to_string(body.size()));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    // The test sets no content type, so this is what the client sends for a POST by default.
    EXPECT_EQ(seen[0].headers["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, EmptyBodyIsASuccessWithAnEmptyBody) {
    server.reply("/empty", 200, "");
    std::optional<HttpResponse> response;
    send(get("/empty"), response);
    ASSERT_TRUE(pumpUntil([&] { return response.has_value(); }));
    // Success is told by this flag and not by the body, since a valid reply may be empty.
    EXPECT_TRUE(response->succeeded);
    EXPECT_EQ(response->responseCode, 200);
    EXPECT_EQ(response->body, "");
    EXPECT_EQ(response->errorText, "");
}

TEST_F(HttpClientTest, ABodyBeyondTheLimitFailsAndOneWithinItArrives) {
    server.reply("/big", 200, std::string(5000, 'b'));
    server.reply("/fits", 200, std::string(4096, 'f'));
    std::optional<HttpResponse> big, fits;
    HttpRequest request = get("/big");
    request.maxBodyBytes = 4096;
    send(request, big);
    // A new request replaces the old one, limit included, so the limit has to be set again.
    request = get("/fits");
    request.maxBodyBytes = 4096;
    send(request, fits);
    ASSERT_TRUE(pumpUntil([&] { return big.has_value() && fits.has_value(); }));
    EXPECT_FALSE(big->succeeded);
    // The part that arrived before the limit was passed is not handed over. A body of exactly 4096
    // bytes is still within it.
    EXPECT_TRUE(big->body.empty());
    EXPECT_EQ(big->errorText, "reply larger than 4096 bytes");
    EXPECT_TRUE(fits->succeeded);
    EXPECT_EQ(fits->body.size(), 4096u);
}

TEST_F(HttpClientTest, UnreachablePortFailsWithAnErrorText) {
    // A port that was just free: bind, read the number, close.
    TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    std::string url = closed.url("/client/ggs");
    // With the server stopped nothing listens on the port, so the connection itself fails and
    // there is no status to report.
    closed.stop();

    HttpRequest request;
    request.url = url;
    std::optional<HttpResponse> response;
    send(request, response);
    ASSERT_TRUE(pumpUntil([&] { return response.has_value(); }));
    EXPECT_FALSE(response->succeeded);
    // Code 0 sets a failed connection apart from an error status such as 404, which counts as a
    // reply.
    EXPECT_EQ(response->responseCode, 0);
    EXPECT_FALSE(response->errorText.empty());
    EXPECT_EQ(response->body, "");
}

TEST_F(HttpClientTest, ReadTimeOutEndsASlowTransferAsAFailure) {
    server.reply("/slow", 200, "late", 3000);
    HttpRequest request = get("/slow");
    // The server waits 3 s before answering, well over this 1 s limit, so the time-out must come
    // first.
    request.readTimeoutSeconds = 1;
    std::optional<HttpResponse> response;
    send(request, response);
    ASSERT_TRUE(pumpUntil([&] { return response.has_value(); }));
    EXPECT_FALSE(response->succeeded);
    EXPECT_FALSE(response->errorText.empty());
    EXPECT_EQ(response->body, "");
}

TEST_F(HttpClientTest, AtMostSixConnectionsPerHostAreOpenAndReused) {
    server.handle("/GetFriendData", [](const testsupport::TestHttpRequest& request) {
        testsupport::TestHttpReply reply;
        reply.body = request.query;
        // The delay keeps each connection busy long enough for the others to be needed. 24
        // requests, six at a time, take about four rounds of 100 ms.
        reply.delayMs = 100;
        return reply;
    });
    constexpr int kRequests = 24;
    // Sized in full beforehand, because the callbacks keep references to the elements and growing
    // the vector would move them.
    std::vector<std::optional<HttpResponse>> responses(kRequests);
    for (int i = 0; i < kRequests; ++i) send(get("/GetFriendData?row=" + std::to_string(i)), responses[i]);
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& response : responses)
            if (!response) return false;
        return true;
    }));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_TRUE(responses[i]->succeeded);
        // The server echoes the query, so a reply given to the wrong callback would show up here.
        EXPECT_EQ(responses[i]->body, "row=" + std::to_string(i));
    }
    EXPECT_EQ(server.maxOpenConnections(), 6);
    // The waiting requests went over the kept-alive connections, not new ones.
    EXPECT_EQ(server.acceptedConnections(), 6);
}

TEST_F(HttpClientTest, CancelBeforeCompletionDropsTheCallback) {
    server.reply("/slow", 200, "first", 200);
    server.reply("/slower", 200, "second", 400);
    std::optional<HttpResponse> cancelled, kept;
    unsigned long id = send(get("/slow"), cancelled);
    send(get("/slower"), kept);
    // Sent right after the requests, while the server is still holding back the first reply for
    // 200 ms.
    client.cancel(id);
    ASSERT_TRUE(pumpUntil([&] { return kept.has_value(); }));
    // Well past the time the cancelled request would have answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The drain is called directly here, so the flag that send's callback checks has to be set by
    // hand.
    draining = true;
    engine::MainQueue::shared().drain();
    draining = false;
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_TRUE(kept->succeeded);
}

TEST_F(HttpClientTest, CancelAfterTheCompletionWasQueuedDropsTheCallback) {
    server.reply("/fast", 200, "done");
    std::optional<HttpResponse> response;
    unsigned long id = send(get("/fast"), response);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Only looks at the queue and does not drain it, so the completion is still waiting when
    // cancel is called.
    while (engine::MainQueue::shared().pending() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(engine::MainQueue::shared().pending(), 1u);
    client.cancel(id);
    draining = true;
    // The queued entry is still taken out and counted, but it no longer calls the callback of the
    // cancelled request.
    EXPECT_EQ(engine::MainQueue::shared().drain(), 1u);
    draining = false;
    EXPECT_FALSE(response.has_value());
    client.cancel(id);  // again, and for an id that is long gone: harmless
    client.cancel(987654);
}

TEST_F(HttpClientTest, ShutdownWithTransfersInFlightRunsNoCallbackAndCanStartAgain) {
    server.reply("/slow", 200, "late", 2000);
    server.reply("/fast", 200, "done");
    std::optional<HttpResponse> inFlight, queued;
    send(get("/slow"), inFlight);
    send(get("/fast"), queued);
    ASSERT_TRUE(server.waitForRequests(2, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let /fast's completion be queued
    client.shutdown();
    // The condition is never true, so this simply drains for 100 ms to give a stray callback the
    // chance to show itself.
    pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(inFlight.has_value());
    EXPECT_FALSE(queued.has_value());

    // The client starts a new worker on the next request.
    std::optional<HttpResponse> after;
    send(get("/fast"), after);
    ASSERT_TRUE(pumpUntil([&] { return after.has_value(); }));
    EXPECT_EQ(after->body, "done");
}

TEST_F(HttpClientTest, ACallbackCanSendTheNextRequest) {
    server.reply("/one", 200, "1");
    server.reply("/two", 200, "2");
    std::optional<HttpResponse> second;
    std::string firstBody;
    // Uses the client directly because this callback has to do more than store the response. It
    // runs inside a drain, so send must work from there, and the second reply arrives in a later
    // round of pumpUntil.
    client.send(get("/one"), [&](const HttpResponse& response) {
        firstBody = response.body;
        send(get("/two"), second);
    });
    ASSERT_TRUE(pumpUntil([&] { return second.has_value(); }));
    EXPECT_EQ(firstBody, "1");
    EXPECT_EQ(second->body, "2");
}

}  // namespace
