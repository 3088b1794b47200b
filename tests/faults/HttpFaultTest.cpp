// The HTTP layer against a real local server that drops connections, answers late, cuts bodies
// short, stalls half way or answers garbage: every request ends exactly once, as a failure,
// within its stall limit; the screen that asked says so plainly; and the next request, once the
// server behaves, works on the same client.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/services/HttpClient.h"
#include "net/HttpTools.h"
#include "platform/AllTimeBoardPopup.h"
#include "platform/DesktopPlatform.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/TestHttpServer.h"

namespace {

using Fault = testsupport::TestHttpReply::Fault;

const std::string BOARD = "{\"s\":\"OK\",\"u\":[\"Ann\",\"Bob\"],\"sc\":[900,800],\"c\":[\"FR\",\"\"]}";

struct Broken {
    const char* what;
    Fault fault;
    int delayMs;
    std::string body;
};

// Each fault with a body that would have been a good reply.
std::vector<Broken> brokenServers() {
    return {
        {"drops the connection", Fault::Drop, 0, BOARD},
        {"cuts the body short", Fault::Truncate, 0, BOARD},
        {"stalls half way", Fault::Stall, 0, BOARD},
        {"answers garbage", Fault::Garbage, 0, "\x01\x02 this is not HTTP \xff\xfe\r\n\r\n" + BOARD},
        {"keeps silent past the stall limit", Fault::None, 3000, BOARD},
    };
}

class HttpFaultTest : public platformtest::PlatformFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        server.handle("/board", [this](const testsupport::TestHttpRequest&) { return next; });
    }
    void TearDown() override {
        EXPECT_TRUE(pumpUntil([] { return HttpTools::pendingCount() == 0; }));
        engine::HttpClient::shared().shutdown();
        server.stop();
        DesktopPlatform::reset();
        g_mApi.clear();
    }

    void breakAs(const Broken& b) {
        next = testsupport::TestHttpReply{};
        next.body = b.body;
        next.fault = b.fault;
        next.delayMs = b.delayMs;
    }
    void mend() {
        next = testsupport::TestHttpReply{};
        next.body = BOARD;
    }

    testsupport::TestHttpServer server;
    testsupport::TestHttpReply next;
};

TEST_F(HttpFaultTest, EveryBrokenAnswerEndsOnceAsAFailureAndTheNextRequestWorks) {
    engine::HttpClient client;
    for (const Broken& b : brokenServers()) {
        breakAs(b);
        engine::HttpRequest request;
        request.url = server.url("/board");
        // Far beyond the waits below: a silent server is given up by the stall limit.
        request.readTimeoutSeconds = 60;
        request.stallTimeoutSeconds = 1;
        int calls = 0;
        std::optional<engine::HttpResponse> got;
        client.send(request, [&](const engine::HttpResponse& r) {
            ++calls;
            got = r;
        });
        ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }, 8000)) << b.what << ": never ended";
        EXPECT_FALSE(got->succeeded) << b.what;
        EXPECT_FALSE(got->errorText.empty()) << b.what;

        mend();
        std::optional<engine::HttpResponse> good;
        client.send(request, [&](const engine::HttpResponse& r) { good = r; });
        ASSERT_TRUE(pumpUntil([&] { return good.has_value(); }, 8000)) << b.what;
        EXPECT_TRUE(good->succeeded) << b.what << ": " << good->errorText;
        EXPECT_EQ(good->body, BOARD) << b.what;
        EXPECT_EQ(calls, 1) << b.what;
    }
    client.shutdown();
}

// The game's side: the request layer hands the screen "error", the all-time board says the
// server cannot be reached, and opening it again once the server answers shows the rows.
TEST_F(HttpFaultTest, TheBoardSaysTheServerCannotBeReachedAndShowsRowsOnceItCan) {
    g_mApi["GetAllTimeBoard"] = {server.url("/board")};
    for (const Broken& b : brokenServers()) {
        // The game gives a silent server 10 s; the engine case covers silence with 1 s.
        if (b.delayMs > 0 || b.fault == Fault::Stall) continue;
        breakAs(b);
        auto* p = AllTimeBoardPopup::createWithLayer(layer);
        ASSERT_TRUE(pumpUntil([&] { return HttpTools::pendingCount() == 0; }, 8000)) << b.what << ": hangs";
        EXPECT_EQ(p->getMessage(), AllTimeBoardPopup::kUnreachableMessage) << b.what;
        EXPECT_EQ(p->getRowCount(), 0) << b.what;
        p->close();
        app.step(2);

        mend();
        p = AllTimeBoardPopup::createWithLayer(layer);
        ASSERT_TRUE(pumpUntil([&] { return HttpTools::pendingCount() == 0; }, 8000)) << b.what;
        EXPECT_EQ(p->getRowCount(), 2) << b.what;
        EXPECT_EQ(p->getMessage(), "") << b.what;
        p->close();
        app.step(2);
    }
    // A late answer that arrives after its popup closed reaches nobody.
    breakAs({"slow", Fault::None, 800, BOARD});
    auto* p = AllTimeBoardPopup::createWithLayer(layer);
    p->close();
    app.step(2);
    EXPECT_TRUE(pumpUntil([&] { return HttpTools::pendingCount() == 0; }, 8000));
}

}  // namespace
