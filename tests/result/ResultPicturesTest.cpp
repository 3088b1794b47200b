// Pictures of the result scene's three pages at 640x1136 and 1080x1920, written to
// visual/result_<page>_<W>x<H>.png in the build folder for a person to look at, with checks for
// what a player would notice: texts off the screen or outside the result panel, texts running
// into each other, leaderboard rows cut off by the list's edges, the bar's buttons off screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "ResultFixture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "scenes/ResultScene.h"
#include "tests/support/LayoutChecks.h"
#include "ui/NavigateView.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;
using namespace layoutcheck;

class ResultPicturesTest : public resulttest::ResultFixture,
                           public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // The base opens at 640x1136; open() then closes that and builds everything anew at the
    // parameter's size. The replies are set after it because it stops and restarts the server.
    void SetUp() override {
        ResultFixture::SetUp();
        open(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
        server.reply("/PostScore", 200, R"({"s":"OK","g":1})");
        server.reply("/CheckUser", 200, R"({"s":"OK","tl":"my line","rn":2})");
        server.reply(
            "/GetLeaderboardExtras", 200,
            R"({"s":"OK","t":"Crushing gems since breakfast, every two minutes","url":"","cc":"DE"})");
        // Four arrays built by hand, where index i is the same player in each; the closing
        // brackets follow in the reply below.
        std::string names = "[", scores = "[", taglines = "[", gems = "[";
        // One name far longer than the server allows, as a broken one might send.
        const std::string overlong = "Bo" + std::string(2000, 'W');
        // Twelve entries, as the loop below counts on. The array holds just a pointer to the text
        // of overlong, which therefore has to outlive it.
        const char* people[] = {"Wolfgang Maximilian Ober",
                                "ann",
                                "Zoe K.",
                                "player_0005",
                                overlong.c_str(),
                                "Carla",
                                "Dmitri",
                                "Eve",
                                "Finn",
                                "Gus",
                                "Hana",
                                "Ivo"};
        for (int i = 0; i < 12; ++i) {
            const char* comma = i ? "," : "";
            names += std::string(comma) + "\"" + people[i] + "\"";
            // Scores fall from 98,765 to 21,765, so a player's score of 61,234 lies among them and
            // not at an end.
            scores += std::string(comma) + std::to_string(98765 - 7000 * i);
            taglines += std::string(comma) + "\"\"";
            gems += std::string(comma) + std::to_string(300 - 20 * i);
        }
        server.reply(
            "/GetResults", 200,
            "{\"u\":" + names + "],\"s\":" + scores + "],\"t\":" + taglines + "],\"tc\":" + gems + "]}");
        outDir = fs::current_path() / "visual";
        fs::create_directories(outDir);
    }
    // Names the file by page and size, such as result_page0_640x1136.png. A failed picture ends
    // this helper but not the test that called it.
    void shot(const std::string& page) {
        const std::string path = (outDir / ("result_" + page + "_" + std::to_string(GetParam().first) + "x" +
                                            std::to_string(GetParam().second) + ".png"))
                                     .string();
        ASSERT_TRUE(app->renderToPng(path)) << path;
    }
    Rect screen() const {
        return Rect(0, 0, static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
    }
    fs::path outDir;
};

// The cycle second is what turns the pages: the fixture's 110 shows the result, 120 is set for the
// second page and 130 for the leaderboard. The checks of a page have to come before the clock is
// set for the next.
TEST_P(ResultPicturesTest, EveryPageFitsTheScreen) {
    ME->nLevel = 12;
    // Static values, set before the scene is created; they outlast this test.
    ResultScene::nScore = 61234;
    ResultScene::nGem = 187;
    app->director()->runWithScene(ResultScene::createScene());
    app->step();
    ResultScene* scene = app->findByType<ResultScene>();
    ASSERT_NE(scene, nullptr);
    app->advance(0.7f);
    shot("page0");

    // The bar's buttons and the current tab's title are on screen.
    for (engine::MenuItem* b : scene->navigateView->getActionButtons())
        EXPECT_TRUE(inside(worldBox(b), screen())) << "bar button " << b->getTag();
    EXPECT_TRUE(inside(worldBox(scene->navigateView->getBackButton()), screen()));
    // The result panel's texts stay inside the panel and clear of each other.
    std::vector<engine::Label*> panelTexts;
    // Takes the labels two levels below pageResult, the texts that sit in its panel. A label
    // holding a single space shows nothing and is left out.
    for (engine::Label* l : app->findAllByType<engine::Label>())
        if (l->getParent() && l->getParent()->getParent() == scene->pageResult && l->getString() != " ")
            panelTexts.push_back(l);
    // Guards front() below and keeps the loops from passing on an empty list.
    ASSERT_GE(panelTexts.size(), 5u);
    const Rect panel = worldBox(panelTexts.front()->getParent());
    EXPECT_TRUE(inside(panel, screen()));
    for (size_t i = 0; i < panelTexts.size(); ++i) {
        EXPECT_TRUE(inside(textBox(panelTexts[i]), panel)) << panelTexts[i]->getString();
        // j starts after i, so a pair is compared once: five texts make ten pairs.
        for (size_t j = i + 1; j < panelTexts.size(); ++j)
            EXPECT_FALSE(overlap(textBox(panelTexts[i]), textBox(panelTexts[j])))
                << panelTexts[i]->getString() << " / " << panelTexts[j]->getString();
    }
    EXPECT_TRUE(inside(textBox(scene->lblStatus), screen()));

    setCycleSecond(120);
    app->advance(1.5f);
    shot("page1");
    setCycleSecond(130);
    // Thirteen rows are one more than the twelve players of the reply, none of whom has the
    // player's own name, "me".
    ASSERT_TRUE(pumpUntil([&] { return scene->vCells.size() == 13; }));
    // The rows can be there while requests still run, and a reply that came later could change
    // texts after the check.
    ASSERT_TRUE(pumpUntil([&] { return HttpTools::pendingCount() == 0; }));
    app->advance(0.7f);
    shot("page2");
    const Rect list = worldBox(scene->getLeaderboardView());
    EXPECT_TRUE(inside(list, screen()));
    for (LeaderboardCell* cell : scene->vCells) {
        Rect row = worldBox(cell);
        // Half a pixel of slack for rounding. Left and right edges alone are compared, so a row
        // above or below the visible part of the list passes.
        EXPECT_GE(row.getMinX(), list.getMinX() - 0.5f) << cell->szName;
        EXPECT_LE(row.getMaxX(), list.getMaxX() + 0.5f) << cell->szName;
        // The row's texts stay inside it and clear of each other (long names, wrapped taglines).
        std::vector<engine::Label*> texts;
        // Looks at direct children; the cast gives null for nodes of another type, and hidden or
        // blank labels are passed over.
        for (engine::Node* child : cell->getChildren())
            if (auto* l = dynamic_cast<engine::Label*>(child); l && l->isVisible() && l->getString() != " ")
                texts.push_back(l);
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(inside(textBox(texts[i]), row)) << cell->szName << ": " << texts[i]->getString();
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(overlap(textBox(texts[i]), textBox(texts[j])))
                    << cell->szName << ": " << texts[i]->getString() << " / " << texts[j]->getString();
        }
    }
}

// A game that cannot count says so under the panel, readable and clear of it and of the status.
TEST_P(ResultPicturesTest, TheNoticeOfAGameThatDoesNotCount) {
    ResultScene::nScore = 4321;
    ResultScene::nGem = 55;
    ResultScene::bUnsharedBoard = true;
    app->director()->runWithScene(ResultScene::createScene());
    app->step();
    ResultScene* scene = app->findByType<ResultScene>();
    ASSERT_NE(scene, nullptr);
    app->advance(0.7f);
    setCycleSecond(111);
    app->advance(1.2f);
    shot("not_counted");
    // Static, so it would reach the next test; it is reset before the assertions on the notice,
    // which can end this one early.
    ResultScene::bUnsharedBoard = false;
    engine::Label* notice = scene->getNoticeLabel();
    ASSERT_NE(notice, nullptr);
    // A single space would mean that the label exists but shows nothing.
    ASSERT_NE(notice->getString(), " ");
    const Rect text = textBox(notice);
    EXPECT_TRUE(inside(text, screen()));
    EXPECT_FALSE(overlap(text, textBox(scene->lblStatus)));
    // Leaves out the notice, which would overlap itself, and nodes of zero width, which cover
    // nothing.
    for (engine::Node* child : scene->pageResult->getChildren())
        if (child != notice && child->getContentSize().width > 0)
            EXPECT_FALSE(overlap(text, worldBox(child))) << "the notice runs into the result panel";
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ResultPicturesTest,
                         ::testing::Values(std::pair{640, 1136}, std::pair{1080, 1920}),
                         [](const auto& info) {
                             // gtest wants test names of letters, digits and underscores; this
                             // gives names such as 1080x1920.
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
