// The desktop's platform leaderboard: "submitScore" sends the signed-in player's score to the
// server's all-time board, "showLeaderboard" opens the server's boards page in the browser, or
// shows the all-time board in a popup over the running scene when no browser starts.
// Against a local test HTTP server that plays the game server's configuration and board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/GameState.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "net/HttpTools.h"
#include "platform/AllTimeBoardPopup.h"
#include "platform/DesktopPlatform.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/TestHttpServer.h"

namespace {

using platformtest::callJava;

const char* const kKey = "0123456789abcdef0123456789abcdef";

class AllTimeBoardTest : public platformtest::PlatformFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(JNITool::getJavaVM(), nullptr);
        DesktopPlatform::reset();
        g_mApi.clear();
        g_szClientKey = kKey;
        ASSERT_TRUE(server.start());
        // The configuration lists the board's operations on this server, as lustrax-server does.
        server.reply("/client/ggs", 200,
                     "{\"s\":\"OK\",\"GetGame\":[\"" + server.url("/GetGame") + "\"],\"SubmitScore\":[\"" +
                         server.url("/SubmitScore") + "\"],\"GetAllTimeBoard\":[\"" +
                         server.url("/GetAllTimeBoard") + "\"]}");
        DesktopPlatform::setConfigUrl(server.url("/client/ggs"));
        // No browser starts: "showLeaderboard" shows the board in the game.
        DesktopPlatform::setBrowserCommand("/nonexistent/lustrax-test-browser");
    }
    void TearDown() override {
        // Every reply delivered before the fixture goes.
        EXPECT_TRUE(pumpUntil([] { return HttpTools::pendingCount() == 0; }));
        engine::HttpClient::shared().shutdown();
        server.stop();
        DesktopPlatform::reset();
        g_mApi.clear();
        g_szClientKey.clear();
        for (const auto& line : log.lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    }

    AllTimeBoardPopup* popup() { return static_cast<AllTimeBoardPopup*>(app.findByName("AllTimeBoard")); }

    // Shows the board and waits until it shows rows or a message.
    AllTimeBoardPopup* showBoard() {
        callJava("showLeaderboard");
        AllTimeBoardPopup* p = popup();
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            return HttpTools::pendingCount() == 0 &&
                   (p->getRowCount() > 0 || p->getMessage().find("Loading") != 0);
        }));
        return p;
    }

    static std::string rowText(AllTimeBoardPopup* p, int row, const char* column) {
        engine::Node* r = p->getScrollView()->getContainer()->getChildByName("row" + std::to_string(row));
        if (!r) return "(no row)";
        auto* label = dynamic_cast<engine::Label*>(r->getChildByName(column));
        return label ? label->getString() : "(no label)";
    }

    testsupport::TestHttpServer server;
    engine::LogCapture log;
};

TEST_F(AllTimeBoardTest, ShowLeaderboardOpensTheServersBoardsPageInTheBrowser) {
    const std::string dir = ::testing::TempDir() + "lustrax-boards-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string record = dir + "/opened.txt", script = dir + "/browser.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << record << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    DesktopPlatform::setBrowserCommand(script);
    callJava("showLeaderboard");
    EXPECT_EQ(popup(), nullptr) << "the browser shows the boards; no popup over the game";
    std::string opened;
    for (int i = 0; i < 200 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, opened);
    }
    EXPECT_EQ(opened, server.url("/boards"));
    std::filesystem::remove_all(dir);
}

TEST_F(AllTimeBoardTest, ShowLeaderboardListsTheRowsInTheServersOrder) {
    server.reply("/GetAllTimeBoard", 200,
                 "{\"s\":\"OK\",\"u\":[\"Carol\",\"Bob\",\"Al\\u00efce\"],\"sc\":[7200,5000,4990],"
                 "\"c\":[\"FR\",\"\",\"DE\"],\"rk\":3,\"bs\":4990}");
    AllTimeBoardPopup* p = showBoard();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.contains("jni:showLeaderboard have."));
    ASSERT_EQ(p->getRowCount(), 3);
    EXPECT_EQ(p->getMessage(), "");
    const char* names[] = {"Carol", "Bob",
                           "Al\xc3\xaf"
                           "ce"};
    const char* scores[] = {"7200", "5000", "4990"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rowText(p, i + 1, "rank"), std::to_string(i + 1));
        EXPECT_EQ(rowText(p, i + 1, "name"), names[i]);
        EXPECT_EQ(rowText(p, i + 1, "score"), scores[i]);
    }
    // Top to bottom in the scroll view.
    engine::Node* container = p->getScrollView()->getContainer();
    EXPECT_GT(container->getChildByName("row1")->getPosition().y,
              container->getChildByName("row2")->getPosition().y);
    EXPECT_GT(container->getChildByName("row2")->getPosition().y,
              container->getChildByName("row3")->getPosition().y);

    // The board was asked for with the player's key, after the configuration named its URL.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/client/ggs");
    EXPECT_EQ(requests[1].path, "/GetAllTimeBoard");
    EXPECT_EQ(requests[1].query, std::string("k=") + kKey);

    // The close button closes it.
    app.advance(1.0f);
    engine::Node* close = p->getPanel()->getChildByName("CloseMenu")->getChildByName("Close");
    app.tap(close->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    app.step(2);
    EXPECT_EQ(popup(), nullptr);

    // A second time the URL is known: no second configuration request.
    showBoard();
    EXPECT_EQ(server.requests().size(), 3u);
}

// A board whose first name was some 3,000 bytes once rendered that name as one label, then again
// a character shorter each time until it fitted, and ran out of memory. Names are cut to what
// fits before anything is rendered.
TEST_F(AllTimeBoardTest, AHugeNameIsCutToItsRowBeforeItIsRendered) {
    std::string huge = "A";
    for (int i = 0; i < 150; ++i) huge += "\xc3\xaf";
    huge += std::string(2900, '[');
    server.reply("/GetAllTimeBoard", 200,
                 "{\"s\":\"OK\",\"u\":[\"" + huge + "\",\"Line\\nbreak\",\"Bob\"],\"sc\":[9100,20,10]}");
    AllTimeBoardPopup* p = showBoard();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->getRowCount(), 3);
    engine::Node* row = p->getScrollView()->getContainer()->getChildByName("row1");
    auto* name = dynamic_cast<engine::Label*>(row->getChildByName("name"));
    ASSERT_NE(name, nullptr);
    const std::string shown = name->getString();
    ASSERT_GT(shown.size(), 4u);
    EXPECT_LT(shown.size(), 100u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(huge.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
    EXPECT_EQ(name->getRenderCount(), 1u) << "rendered once, at the size it is shown";
    // (That it stops short of the score is looked at with the game's fonts, in the visual suite.)
    EXPECT_EQ(rowText(p, 2, "name"), "Line break") << "a line break in a name is a space";
    EXPECT_EQ(rowText(p, 3, "name"), "Bob");
}

TEST_F(AllTimeBoardTest, AGuestSeesTheBoardWithoutAKey) {
    g_szClientKey.clear();
    server.reply("/GetAllTimeBoard", 200, "{\"s\":\"OK\",\"u\":[],\"sc\":[],\"c\":[]}");
    AllTimeBoardPopup* p = showBoard();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getRowCount(), 0);
    EXPECT_EQ(p->getMessage(), "No scores yet.");
    EXPECT_EQ(server.requests().back().query, "");
}

TEST_F(AllTimeBoardTest, AServerThatCannotAnswerGivesAClearMessage) {
    struct Case {
        const char* what;
        std::string config;  // "" keeps the fixture's configuration
        int status;
        std::string board;
        std::string message;
    };
    const std::string unreachable = AllTimeBoardPopup::kUnreachableMessage;
    const Case cases[] = {
        {"configuration without the board", "{\"s\":\"OK\",\"GetGame\":[\"x\"]}", 200, "", unreachable},
        {"configuration not JSON", "<html>", 200, "", unreachable},
        {"board not JSON", "", 502, "Bad gateway", unreachable},
        {"board with the arrays missing", "", 200, "{\"s\":\"OK\"}", unreachable},
        {"board with the wrong types", "", 200, "{\"s\":\"OK\",\"u\":\"Bob\",\"sc\":7}", unreachable},
        {"refusal", "", 200, "{\"s\":\"Unauthorized\",\"msg\":\"Please sign in again.\"}",
         "Please sign in again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_mApi.clear();
        if (!c.config.empty()) server.reply("/client/ggs", 200, c.config);
        server.reply("/GetAllTimeBoard", c.status, c.board);
        AllTimeBoardPopup* p = showBoard();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getMessage(), c.message);
        EXPECT_EQ(p->getRowCount(), 0);
        p->close();
        app.step(2);
        server.reply("/client/ggs", 200,
                     "{\"s\":\"OK\",\"GetAllTimeBoard\":[\"" + server.url("/GetAllTimeBoard") + "\"]}");
    }
}

TEST_F(AllTimeBoardTest, AClosedPortGivesTheUnreachableMessage) {
    testsupport::TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    DesktopPlatform::setConfigUrl(closed.url("/client/ggs"));
    closed.stop();
    AllTimeBoardPopup* p = showBoard();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getMessage(), AllTimeBoardPopup::kUnreachableMessage);
    // Known URLs on a closed port too.
    p->close();
    app.step(2);
    g_mApi["GetAllTimeBoard"] = {closed.url("/GetAllTimeBoard")};
    p = showBoard();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getMessage(), AllTimeBoardPopup::kUnreachableMessage);
}

TEST_F(AllTimeBoardTest, ClosingThePopupBeforeTheReplyIsSafe) {
    testsupport::TestHttpReply slow;
    slow.body = "{\"s\":\"OK\",\"u\":[\"Bob\"],\"sc\":[10],\"c\":[\"\"]}";
    slow.contentType = "application/json";
    slow.delayMs = 400;
    server.handle("/GetAllTimeBoard", [slow](const testsupport::TestHttpRequest&) { return slow; });
    callJava("showLeaderboard");
    ASSERT_NE(popup(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 2; }));
    popup()->close();
    app.step(2);
    EXPECT_EQ(popup(), nullptr);
    // The reply arrives for a popup that is gone and is dropped.
    ASSERT_TRUE(pumpUntil([] { return HttpTools::pendingCount() == 0; }));
    app.step(3);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
}

TEST_F(AllTimeBoardTest, SubmitScoreSendsTheScoreWithTheKeyInTheBody) {
    server.reply("/SubmitScore", 200, "{\"s\":\"OK\",\"bs\":9000,\"rk\":4}");
    callJava("submitScore", 1234, 0);
    EXPECT_TRUE(log.contains("jni:submitScore have."));
    ASSERT_TRUE(pumpUntil([&] { return log.contains("submitScore: all-time best 9000, rank 4"); }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/client/ggs");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/SubmitScore");
    EXPECT_EQ(requests[1].query, "");
    EXPECT_EQ(requests[1].body, std::string("k=") + kKey + "&s=1234");

    // The URL is known now; a refusal is logged with its reason.
    server.reply("/SubmitScore", 200, "{\"s\":\"Error\",\"msg\":\"This score is not possible.\"}");
    callJava("submitScore", 99999999, 0);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("submitScore: refused: This score is not possible."); }));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[2].body, std::string("k=") + kKey + "&s=99999999");
}

TEST_F(AllTimeBoardTest, SubmitScoreOfAGuestSendsNothing) {
    g_szClientKey.clear();
    log.clear();
    callJava("submitScore", 500, 0);
    app.step(3);
    int lines = 0;
    for (const auto& line : log.lines()) {
        if (line.rfind("submitScore:", 0) == 0) ++lines;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.contains("submitScore: a guest has no all-time board entry"));
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
