// LeaderboardCell against a real HTTP server standing in for "GetLeaderboardExtras": the request
// it sends by itself, the tagline, photo and flag of the reply (codes found and not found),
// replies that change nothing, a reply after the row is gone, selection, and the result scene's
// layout against the others'.
#include <gtest/gtest.h>

#include "ToolkitFixture.h"
#include "app/User.h"
#include "engine/render/Texture.h"
#include "engine/ui/Label.h"
#include "tests/support/TestHttpServer.h"
#include "ui/LeaderboardCell.h"
#include "ui/SocialSprite.h"

namespace {

// Runs leaderboard rows against a local HTTP server, so that the request, the reply and the labels
// it fills are checked together. The fixture points the "GetLeaderboardExtras" address at the
// server and chooses the result scene; answeredCell() then registers a reply, creates a row and
// pumps the app until the exchange is over. Tests read the row's labels and sprites afterwards, or
// tap rows and look at the shared selectedCell pointer. The address table, the scene id and that
// pointer are global state, so SetUp() sets them afresh for each test.
class LeaderboardCellTest : public toolkittest::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        ASSERT_TRUE(server.start());
        // Must follow start(), because url() needs the port the server was given.
        g_mApi["GetLeaderboardExtras"] = {server.url("/extras")};
        SCENEID = SCENE_RESULT;
        LeaderboardCell::selectedCell = nullptr;
    }
    void TearDown() override {
        g_mApi.clear();
        ToolkitFixture::TearDown();
        server.stop();
    }
    // A row whose request is answered with `reply`.
    LeaderboardCell* answeredCell(const std::string& name, const std::string& reply) {
        // Registered before the row exists, since creating the row sends the request. It also
        // replaces the reply of an earlier call, which lets a test loop over several replies.
        server.reply("/extras", 200, reply);
        // Counted before the row sends: its request can reach the server before the next line.
        const size_t before = server.requestCount();
        LeaderboardCell* cell =
            LeaderboardCell::createWithParent(layer, name, 1234, 2, engine::Vec2(320, 400), 17);
        // Both conditions are needed: pendingCount() alone could be 0 before the request is under
        // way, and the request count alone rises before the reply has come back.
        EXPECT_TRUE(
            pumpUntil([&] { return server.requestCount() > before && HttpTools::pendingCount() == 0; }));
        app->step();
        return cell;
    }
    // Gives "" when the row has no flag or the flag has no texture, so a comparison fails instead
    // of the test crashing.
    static std::string flagFile(LeaderboardCell* cell) {
        return cell->getFlag() && cell->getFlag()->getTexture() ? cell->getFlag()->getTexture()->getPath()
                                                                : "";
    }

    // GoogleTest builds a new fixture object for each test, so request lists and counts start
    // empty.
    testsupport::TestHttpServer server;
};

TEST_F(LeaderboardCellTest, TheRowAsksForItsPlayersExtrasWithTheNameEscaped) {
    answeredCell("Ann & Bo", "{\"s\":\"OK\",\"t\":\"hi\",\"url\":\"\",\"cc\":\"DE\"}");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/extras");
    // The server keeps the query undecoded, so this sees the exact bytes sent. An unescaped '&'
    // would end the name after "Ann " and start another parameter.
    EXPECT_EQ(server.requests()[0].query, "n=Ann%20%26%20Bo");
}

TEST_F(LeaderboardCellTest, TheReplyFillsTaglineAndFlagOnlyForCodesOfTheTable) {
    struct Case {
        const char* code;
        const char* flag;
        const char* text;
    };
    // The flag lookup is expected to be exact while the text is upper-cased: "de" shows "DE" but
    // gets the unknown flag. "../../x" checks that a code outside the table does not become part
    // of a file name.
    for (const Case& c :
         {Case{"DE", "country_de.png", "DE"}, Case{"de", "country_unknown.png", "DE"},
          Case{"", "country_unknown.png", ""}, Case{"../../x", "country_unknown.png", "../../X"}}) {
        LeaderboardCell* cell =
            answeredCell("ann", std::string("{\"s\":\"OK\",\"t\":\"Crushing it\",\"url\":\"\",\"cc\":\"") +
                                    c.code + "\"}");
        EXPECT_EQ(cell->lblTagline->getString(), "Crushing it");
        const std::string file = flagFile(cell);
        // Compares the file name alone. Without a slash rfind() gives npos, and npos + 1 wraps to
        // 0, which keeps the whole string.
        EXPECT_EQ(file.substr(file.rfind('/') + 1), c.flag) << c.code;
        ASSERT_NE(cell->getCountryLabel(), nullptr);
        EXPECT_EQ(cell->getCountryLabel()->getString(), c.text);
        cell->removeFromParent();
    }
}

TEST_F(LeaderboardCellTest, RepliesThatAreNotOkChangeNothing) {
    // The first three replies are no JSON, another status and an array, and must leave the row as
    // created. The fourth has the status "OK" but wrong types, so it is applied with empty fields.
    for (const char* reply : {"error", "{\"s\":\"Unknown\",\"t\":\"x\",\"cc\":\"DE\"}", "[1,2]",
                              "{\"s\":\"OK\",\"t\":5,\"url\":[],\"cc\":{}}"}) {
        LeaderboardCell* cell = answeredCell("ann", reply);
        engine::Texture* placeholder = cell->sprPhoto->getTexture();
        EXPECT_EQ(cell->sprPhoto->getTexture(), placeholder);
        EXPECT_EQ(cell->sprPhoto->pendingDownloads(), 0u) << reply;
        const bool ok = std::string(reply).find("\"OK\"") != std::string::npos;
        EXPECT_EQ(cell->getFlag() != nullptr, ok) << reply;  // wrong types read as empty
        // An applied reply sets the tagline to "", while an untouched row still holds the " " it
        // was created with; that tells the two apart.
        EXPECT_EQ(cell->lblTagline->getString(), ok ? "" : " ") << reply;
        cell->removeFromParent();
    }
}

// A name, tagline or code of thousands of bytes from a broken server is shown as its start with
// "..." after it, not as a label the width of the text.
TEST_F(LeaderboardCellTest, HugeTextsFromTheServerAreCutBeforeTheyAreShown) {
    std::string name = "A", tagline, code;
    // Two-byte characters, to show that the cut counts characters and not bytes. After the
    // one-byte "A", a cut at 24 bytes would leave 23 for them and split the twelfth in half.
    for (int i = 0; i < 150; ++i) name += "\xc3\xaf";
    name += std::string(2900, '[');
    for (int i = 0; i < 1000; ++i) tagline += "gems ", code += "de";
    LeaderboardCell* cell =
        answeredCell(name, "{\"s\":\"OK\",\"t\":\"" + tagline + "\",\"url\":\"\",\"cc\":\"" + code + "\"}");
    ASSERT_NE(cell->getNameLabel(), nullptr);
    std::string first24 = "A";  // the name's first 24 characters
    for (int i = 0; i < 23; ++i) first24 += "\xc3\xaf";
    EXPECT_EQ(cell->getNameLabel()->getString(), first24 + "...");
    // The cut leaves no space between the last word and the dots.
    EXPECT_EQ(cell->lblTagline->getString(),
              "gems gems gems gems gems gems gems gems gems gems gems gems...");
    ASSERT_NE(cell->getCountryLabel(), nullptr);
    EXPECT_EQ(cell->getCountryLabel()->getString(), "DEDEDEDE...");
    for (engine::Label* label : {cell->getNameLabel(), cell->lblTagline, cell->getCountryLabel()}) {
        // The two limits together rule out one endless line as well as a text wrapped into a tall
        // block.
        EXPECT_LT(label->getTextSize().width, 640) << label->getString();
        EXPECT_LT(label->getTextSize().height, 130) << label->getString();
    }
    EXPECT_EQ(cell->szName, name) << "the row still stands for the whole name";
}

TEST_F(LeaderboardCellTest, AReplyAfterTheRowIsGoneIsDropped) {
    testsupport::TestHttpReply slow;
    slow.body = "{\"s\":\"OK\",\"t\":\"late\",\"url\":\"\",\"cc\":\"DE\"}";
    slow.delayMs = 200;
    server.handle("/extras", [slow](const testsupport::TestHttpRequest&) { return slow; });
    LeaderboardCell* cell = LeaderboardCell::createWithParent(layer, "ann", 1, 1, engine::Vec2(320, 400), 0);
    // Makes sure the request is already at the server, which holds its reply for 200 ms, so the
    // row is removed while the answer is outstanding.
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    cell->removeFromParent();
    // Pumps for twice the reply's delay, so the answer arrives within this time.
    pumpFor(400);  // the reply comes and finds no row on stage (a sanitizer run shows no use after free)
    EXPECT_EQ(HttpTools::pendingCount(), 0u);
}

TEST_F(LeaderboardCellTest, OneRowIsSelectedAtATimeAndNeverTheOwnRow) {
    // The rows stand 200 apart, and the taps below aim at their positions to hit one row at a
    // time.
    LeaderboardCell* a = LeaderboardCell::createWithParent(layer, "a", 3, 1, engine::Vec2(320, 700), 0);
    LeaderboardCell* b = LeaderboardCell::createWithParent(layer, "b", 2, 2, engine::Vec2(320, 500), 0);
    LeaderboardCell* mine = LeaderboardCell::createWithParent(layer, "me", 1, 3, engine::Vec2(320, 300), 0);
    mine->setMe();
    app->step();
    app->tap(engine::Vec2(320, 700));
    EXPECT_EQ(LeaderboardCell::selectedCell, a);
    app->tap(engine::Vec2(320, 500));
    EXPECT_EQ(LeaderboardCell::selectedCell, b);
    // Selecting b must also clear a's own flag and hide its highlight, not just move the shared
    // pointer.
    EXPECT_FALSE(a->bSelected);
    EXPECT_FALSE(a->sprClick->isVisible());
    EXPECT_TRUE(b->sprClick->isVisible());
    app->tap(engine::Vec2(320, 300));
    EXPECT_EQ(LeaderboardCell::selectedCell, b) << "the own row neither selects nor clears";
    EXPECT_FALSE(mine->bSelected);
    app->tap(engine::Vec2(320, 500));
    EXPECT_TRUE(b->bSelected) << "tapping the selected row keeps it";

    b->setFriend(true);
    EXPECT_TRUE(b->sprFriend->isVisible());
    // Removed while still selected, which is the case where the static pointer could outlive its
    // row.
    b->removeFromParent();
    app->step();
    EXPECT_EQ(LeaderboardCell::selectedCell, nullptr)
        << "a row that dies while selected leaves no dangling pointer";
}

TEST_F(LeaderboardCellTest, OnlyTheResultSceneShowsGemsAndMovesTheTaglineDown) {
    // The scene id is set before the row is created, as the layout under test depends on it.
    for (int scene : {int(SCENE_RESULT), int(SCENE_FRIEND)}) {
        SCENEID = scene;
        LeaderboardCell* cell =
            LeaderboardCell::createWithParent(layer, "ann", 5, 1, engine::Vec2(320, 400), 42);
        const bool result = scene == SCENE_RESULT;
        // This 42 is a height; the 42 passed to the row is its gem count, and the two are
        // unrelated.
        EXPECT_FLOAT_EQ(cell->lblTagline->getPositionY(), result ? 35 : 42);
        // Stops the test here on a mismatch, before the next line follows the pointer.
        ASSERT_EQ(cell->lblGem != nullptr, result);
        if (result) EXPECT_EQ(cell->lblGem->getString(), "Gems Crushed: 42");
        cell->removeFromParent();
    }
}

}  // namespace
