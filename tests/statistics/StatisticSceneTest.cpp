// The statistics screen: the text block and the graph drawn from a "CheckUser" reply (a small
// HTTP server of the test's own sends the shapes that matter, wrongly typed ones included), a
// fresh player on the real lustrax-server, and pictures at both sizes written to
// visual/statistics_<what>_<W>x<H>.png in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/GameState.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/scene/Sprite.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "scenes/StatisticScene.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "ui/NavigateView.h"
#include "ui/PopupBase.h"

namespace {

namespace fs = std::filesystem;

// Runs the statistics scene in a headless app against a local HTTP server and reads the result
// back from the scene tree. `open` builds a fresh app and `close` takes it down. `openWith` sets
// the canned reply, shows the scene and steps frames until the reply has been handled, after which
// `texts` and `spritesOnFrame` inspect what was drawn. The API table, the client key and the main
// queue are process-wide, so they are set up and cleared around each test. The fake server lives
// as long as the test and is kept when the app is reopened.
class StatisticSceneTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override { open(640, 1136); }
    void TearDown() override {
        close();
        g_mApi.clear();
        g_szClientKey.clear();
    }
    // Starts with `close`, so a test can call it again midway for another screen size or a clean
    // scene.
    void open(float width, float height) {
        close();
        engine::MainQueue::shared().clear();
        app = std::make_unique<engine::HeadlessApp>(width, height);
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        ASSERT_NE(assets, nullptr);
        engine::FileUtils::setSearchPaths({assets});
        PopupBase::initPopupBase();
        ME->initUser();
        ME->szName = "me";
        g_szClientKey = "0123abcd";
        if (!fake) {
            fake = std::make_unique<testsupport::TestHttpServer>();
            ASSERT_TRUE(fake->start());
        }
        g_mApi["CheckUser"] = {fake->url("/CheckUser")};
    }
    // Order matters: requests are cancelled while the app still exists, and the queue is cleared
    // only after the HTTP client has shut down, so nothing queued up to then reaches the next app.
    // Does nothing when no app is open, as on the first `open`.
    void close() {
        if (!app) return;
        HttpTools::cancelAllRequest();
        app.reset();
        engine::HttpClient::shared().shutdown();
        engine::MainQueue::shared().clear();
        engine::FontCache::clear();
        CURRENT_LAYER = nullptr;
    }
    // Steps frames itself, since the scene only moves on through `app->step()`. The condition is
    // tested ahead of the deadline on every round, so one that already holds succeeds even with a
    // timeout of 0.
    template <class Done>
    bool pumpUntil(Done done, int timeoutMs = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Opens the screen with this reply and waits until it has been handled.
    StatisticScene* openWith(const std::string& reply) {
        fake->reply("/CheckUser", 200, reply);
        // The server's request list carries over when the app is reopened, so the wait is for one
        // request more than before, not for a fixed total.
        const size_t before = fake->requests().size();
        app->director()->runWithScene(StatisticScene::createScene());
        app->step();
        auto* scene = app->findByType<StatisticScene>();
        EXPECT_TRUE(fake->waitForRequests(before + 1, 3000));
        // The reply is handled in the frame after it arrives.
        for (int i = 0; i < 20; ++i) {
            // The wait above only shows that the request reached the server. Twenty rounds of 5 ms
            // leave at least 100 ms for the answer to come back; a fixed number is used because a
            // refused reply draws nothing that could be waited for.
            app->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return scene;
    }
    // Climbs from each label through its parents until it meets `under`, so labels at any depth
    // below that node are found.
    std::vector<std::string> texts(engine::Node* under) {
        std::vector<std::string> out;
        for (engine::Label* label : app->findAllByType<engine::Label>()) {
            for (engine::Node* n = label; n; n = n->getParent())
                if (n == under) {
                    out.push_back(label->getString());
                    break;
                }
        }
        return out;
    }
    static bool has(const std::vector<std::string>& all, const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Looks at direct children of the graph frame only. A sprite counts when its texture's path
    // contains `picture`; one without a texture adds 0.
    size_t spritesOnFrame(StatisticScene* scene, const std::string& picture) {
        size_t n = 0;
        for (engine::Node* child : scene->sprGraphFrame->getChildren())
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child))
                n += sprite->getTexture() &&
                     sprite->getTexture()->getPath().find(picture) != std::string::npos;
        return n;
    }

    std::unique_ptr<engine::HeadlessApp> app;
    std::unique_ptr<testsupport::TestHttpServer> fake;
};

// The per-game figures are worked out from the totals: 600 / 3 games gives "Score/Game: 200", and
// 90 / 3 gives "Gems/Game: 30".
const char* const kThreeGames =
    R"({"s":"OK","av":200,"bs":300,"bc":41,"ts":600,"tc":90,"tg":3,"ma":[100,200,300],"tl":"","rn":1})";

TEST_F(StatisticSceneTest, ShowsTheTextBlockAndTheGraphOfTheReply) {
    StatisticScene* scene = openWith(kThreeGames);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SCENEID, SCENE_STATISTIC);
    EXPECT_EQ(fake->requests().back().query, "v=17&k=0123abcd");
    const auto all = texts(scene);
    for (const char* text : {"Average Score / Player Rating: 200", "Best Game", "Score: 300",
                             "Most gems crushed: 41", "All time Average", "Score/Game: 200", "Gems/Game: 30",
                             "Games played: 3", "Totals", "Score: 600", "Gems: 90"})
        EXPECT_TRUE(has(all, text)) << text;
    const auto onFrame = texts(scene->sprGraphFrame);
    // The scores reach 300, which five value ticks divide into steps of 60.
    for (const char* text : {"Game Score", "Average", "Oldest", "-40", "-30", "-20", "-10", "Newest", "60",
                             "120", "180", "240", "300"})
        EXPECT_TRUE(has(onFrame, text)) << text;
    EXPECT_EQ(spritesOnFrame(scene, "sprCircleItem"), 100u);  // 50 score and 50 average dots
    // Two axes, 49 score and 49 average segments, the top tick, 5 value ticks and 6 time ticks.
    EXPECT_EQ(spritesOnFrame(scene, "sprLineItem"), 2u + 49 + 49 + 1 + 5 + 6);
}

TEST_F(StatisticSceneTest, LinesRunFromTheirFirstPointToTheSecond) {
    StatisticScene* scene = openWith(R"({"s":"OK","tg":0,"ma":[]})");
    ASSERT_NE(scene, nullptr);
    struct Case {
        float x1, y1, x2, y2;
    } cases[] = {{50, 100, 150, 100}, {50, 100, 50, 300}, {100, 100, 200, 200}, {200, 300, 100, 150}};
    for (const Case& c : cases) {
        scene->drawLine(c.x1, c.y1, c.x2, c.y2, 0.8f, 5, StatisticScene::kBlue);
        // Relies on `drawLine` adding its sprite as the last child of the frame.
        auto* line = static_cast<engine::Sprite*>(scene->sprGraphFrame->getChildren().back());
        // The line's far end, through its own transform, lands on the second point.
        const engine::Size size = line->getContentSize();
        // The middle of the sprite's right edge is the line's far end in its own coordinates. The
        // last case runs left and down: an angle taken from the bare ratio 150 / 100 would lose
        // the quadrant and end at (300, 450) instead of (100, 150).
        engine::Vec2 end = line->getNodeToParentTransform().apply(engine::Vec2(size.width, size.height / 2));
        EXPECT_NEAR(end.x, c.x2, 0.05) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        EXPECT_NEAR(end.y, c.y2, 0.05) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST_F(StatisticSceneTest, WhatTheReplyHoldsDecidesWhatIsDrawn) {
    struct Case {
        const char* reply;
        bool drawn;
        std::vector<std::string> texts;
        // Either 0 or 100: a single positive score is enough for all 50 score and 50 average dots,
        // as the reply with "ma":[1] shows.
        size_t dots;
    } cases[] = {
        // No games: no division by zero, an empty graph that says so.
        {R"({"s":"OK","av":0,"bs":0,"bc":0,"ts":0,"tc":0,"tg":0,"ma":[0,0,0]})",
         true,
         {"Score/Game: 0", "Gems/Game: 0", "Games played: 0", "No scores yet"},
         0},
        // Elements of the wrong type are skipped, the rest plotted.
        {R"({"s":"OK","tg":2,"ts":500,"ma":["100",200,null,1.5,300,{"a":1}]})",
         true,
         {"Score/Game: 250"},
         100},
        // A total past what 32 bits hold is still shown.
        {R"({"s":"OK","tg":3,"ts":6000000000,"tc":3,"ma":[1]})",
         true,
         {"Score: 6000000000", "Score/Game: 2000000000"},
         100},
        {R"({"s":"OK","tg":"many","ma":"none"})", true, {"Games played: 0", "No scores yet"}, 0},
        {R"({"s":"Refused","msg":"unknown key"})", false, {}, 0},
        {"<html>busy</html>", false, {}, 0},
    };
    for (const Case& c : cases) {
        StatisticScene* scene = openWith(c.reply);
        ASSERT_NE(scene, nullptr) << c.reply;
        const auto all = texts(scene);
        EXPECT_EQ(has(all, "Best Game"), c.drawn) << c.reply;
        // An accepted reply without games still draws lines, so their absence marks a reply that
        // was turned down.
        EXPECT_EQ(spritesOnFrame(scene, "sprLineItem") > 0, c.drawn) << c.reply;
        for (const std::string& text : c.texts) EXPECT_TRUE(has(all, text)) << c.reply << ": " << text;
        EXPECT_EQ(spritesOnFrame(scene, "sprCircleItem"), c.dots) << c.reply;
        // A new app for each case keeps the labels and sprites of one reply out of the next one's
        // counts.
        open(640, 1136);
    }
}

TEST_F(StatisticSceneTest, AFreshPlayerOnTheRealServerSeesAnEmptyGraph) {
    // Declared before the server, so it is destroyed after it and the database's folder outlasts
    // the process using it.
    testsupport::TempDir dir("lustrax-statistics");
    lxtest::ServerProcess server("sqlite:" + dir / "server.sqlite", dir / "server.secret", 0);
    ASSERT_TRUE(server.running());
    rapidjson::Document config = parseToJson(lxtest::get(server.port(), "/client/ggs").body);
    // Replaces the fake server's table entry. This and the key below must be in place before the
    // scene opens, because its request uses both.
    fillApiTable(config);
    lxtest::Json user = lxtest::signUp(server.port(), "fresh", "fresh@example.org");
    ASSERT_TRUE(user.ok());
    g_szClientKey = user.str("k");
    app->director()->runWithScene(StatisticScene::createScene());
    app->step();
    auto* scene = app->findByType<StatisticScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return has(texts(scene), "Games played: 0"); }));
    EXPECT_TRUE(has(texts(scene), "No scores yet"));
    EXPECT_TRUE(has(texts(scene), "Average Score / Player Rating: 0"));
}

// A suite of its own, so that only the picture test is repeated for each size; the tests above run
// once at 640x1136.
class StatisticPicturesTest : public StatisticSceneTest {};

TEST_P(StatisticPicturesTest, ThreeSixtyAndNoGames) {
    open(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
    std::string sixty = "[";
    // Spreads the scores over 2000 to 29999 in a fixed, jumbled order: 2000, 9919, 17838, 25757,
    // then 5676 after wrapping round. Sixty are more than the 50 slots, so the oldest ten are left
    // off the graph.
    for (int i = 0; i < 60; ++i) sixty += std::to_string(2000 + (i * 7919) % 28000) + (i < 59 ? "," : "]");
    const std::pair<const char*, std::string> shots[] = {
        {"three", kThreeGames},
        {"sixty",
         R"({"s":"OK","av":15234,"bs":29874,"bc":187,"ts":2147483647000,"tc":9876543,"tg":60,"ma":)" + sixty +
             "}"},
        {"none", R"({"s":"OK","av":0,"bs":0,"bc":0,"ts":0,"tc":0,"tg":0,"ma":[]})"},
    };
    const fs::path outDir = fs::current_path() / "visual";
    fs::create_directories(outDir);
    for (const auto& [what, reply] : shots) {
        StatisticScene* scene = openWith(reply);
        ASSERT_NE(scene, nullptr);
        // Every text on the screen, the frame's included, lies inside the screen.
        const engine::Size size = app->visibleSize();
        for (engine::Label* label : app->findAllByType<engine::Label>()) {
            // Taken to world coordinates, so the position and scale of every parent count. The
            // checks allow half a unit for rounding.
            engine::Rect box = label->getNodeToWorldTransform().apply(
                engine::Rect(engine::Vec2(0, 0), label->getContentSize()));
            EXPECT_GE(box.getMinX(), -0.5f) << label->getString();
            EXPECT_LE(box.getMaxX(), size.width + 0.5f) << label->getString();
        }
        const fs::path path =
            outDir / ("statistics_" + std::string(what) + "_" + std::to_string(GetParam().first) + "x" +
                      std::to_string(GetParam().second) + ".png");
        ASSERT_TRUE(app->renderToPng(path.string())) << path;
        open(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, StatisticPicturesTest,
                         ::testing::Values(std::pair{640, 1136}, std::pair{1080, 1920}),
                         [](const auto& info) {
                             // Names each run by its size, such as 640x1136, in place of
                             // googletest's default index.
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
