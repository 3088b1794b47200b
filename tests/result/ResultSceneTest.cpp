// The real result scene against a local server with the clock placed at the seconds that
// matter: the result page and the posted score, the countdown texts, the instant leaderboard
// at 130 with the player placed in it and the list scrolled to them, the player refresh, the
// notice of a score that never arrived, guests, and the next game at 26 with and without lives.
#include <gtest/gtest.h>

#include <algorithm>

#include "ResultFixture.h"
#include "app/LifeManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "scenes/GameScene.h"
#include "scenes/ResultScene.h"
#include "ui/AlertView.h"
#include "ui/NavigateView.h"

using testsupport::TestHttpReply;
using testsupport::TestHttpRequest;

namespace {

// Opens the result scene in a running app and moves the cycle clock from second to second,
// checking what the page shows and which requests reach the local server. A test sets up the
// player and the canned replies first, then calls openResult, then at() for the seconds it cares
// about. Requests are answered over HTTP while frames run, so results that depend on a reply are
// awaited with pumpUntil before they are checked. The player in ME, the scene's static score and
// gems, and the latest ScorePoster are shared between these steps.
class ResultSceneTest : public resulttest::ResultFixture {
protected:
    void SetUp() override {
        ResultFixture::SetUp();
        server.reply("/PostScore", 200, R"({"s":"OK","g":1})");
        server.reply("/CheckUser", 200, R"({"s":"OK","tl":"fresh line","rn":3})");
        server.reply("/GetLeaderboardExtras", 200, R"({"s":"OK","t":"","url":"","cc":"DE"})");
        // None of the three rows is the player's, so the scene has to insert one; a test that
        // needs another leaderboard sets its own reply before the clock reaches 130.
        server.reply("/GetResults", 200,
                     R"({"u":["ann","bob","cy"],"s":[1500,1070,900],"t":["a","b","c"],"tc":[40,30,20],)"
                     R"("c":["DE","FR","US"]})");
    }
    ResultScene* openResult(int score = 1000, int gems = 25) {
        // Set anew for each opening, because the scene writes the raised score back into nScore:
        // 1000 becomes 1070, and a second opening without this would add the bonus to 1070.
        ResultScene::nScore = score;
        ResultScene::nGem = gems;
        ResultScene::bUnsharedBoard = false;
        app->director()->runWithScene(ResultScene::createScene());
        app->step();
        return app->findByType<ResultScene>();
    }
    // Moves the clock to `cycle` and lets the second's tick run.
    void at(int cycle) {
        setCycleSecond(cycle);
        app->advance(1.0f, 0.25f);
    }
    std::string status(ResultScene* scene) const { return scene->lblStatus->getString(); }
    bool labelShown(const std::string& text) const {
        // Compares the whole text of a label, so "1070" is not found inside a longer line.
        return app->find([&](engine::Node* n) {
            auto* label = dynamic_cast<engine::Label*>(n);
            return label && label->getString() == text;
        }) != nullptr;
    }
};

TEST_F(ResultSceneTest, TheResultPageShowsTheBonusAndPostsTheScoreWithIt) {
    ResultScene* scene = openResult(1000, 25);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SCENEID, SCENE_RESULT);
    EXPECT_EQ(ResultScene::nScore, 1070);
    for (const char* text : {"1070", "7% SCORE BONUS", "+74 XP (from 7%)", "+25"})
        EXPECT_TRUE(labelShown(text)) << text;
    EXPECT_EQ(ME->nGem, 25);
    // Only one request may have come in before the body is read, since front() takes the first one
    // the server saw, whatever its path.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("/PostScore") == 1; }));
    const std::string body = server.requests().front().body;
    // s carries the raised score, not the 1000 played, ac the gems of this game, and the space in
    // the tagline is percent-encoded.
    EXPECT_NE(body.find("n=me&k=0123abcd&c=&t=my%20line&s=1070&as=0&ac=25&bn=0&l=&a=&r=2"), std::string::npos)
        << body;
    // The server counts a request before the client has handled its answer, so the arrival is
    // awaited separately; the notice checked below depends on it.
    ASSERT_TRUE(pumpUntil([&] { return ScorePoster::latest()->getState() == ScorePoster::State::Arrived; }));
    at(111);
    // An empty notice is a single space, not an empty string.
    EXPECT_EQ(scene->getNoticeLabel()->getString(), " ") << "nothing to tell when the score arrived";
}

TEST_F(ResultSceneTest, TheCountdownAndTheLeaderboardFollowTheCycle) {
    ResultScene* scene = openResult();
    struct Step {
        int second;
        const char* text;
        int page;
    };
    // The text counts down to 130, so 111 gives 19. The page turns by itself between 119 and 120,
    // while the countdown goes on.
    const Step steps[] = {{111, "Leaderboards available: in 19 seconds", 0},
                          {119, "Leaderboards available: in 11 seconds", 0},
                          {120, "Leaderboards available: in 10 seconds", 1},
                          {129, "Leaderboards available: in 1 seconds", 1}};
    for (const Step& s : steps) {
        at(s.second);
        EXPECT_EQ(status(scene), s.text);
        EXPECT_EQ(scene->tabView->getCurrentPage(), s.page) << s.second;
    }
    // The leaderboard must not be asked for before 130.
    EXPECT_EQ(requestsTo("/GetResults"), 0u);
    at(130);
    EXPECT_EQ(status(scene), "Leaderboards available: in 0 seconds");
    // Three rows from the reply and one for the player.
    ASSERT_TRUE(pumpUntil([&] { return scene->vCells.size() == 4; }));
    EXPECT_EQ(requestsTo("/GetResults"), 1u);
    for (const auto& r : server.requests())
        if (r.path == "/GetResults") EXPECT_EQ(r.query, "r=2");
    // 1070 ties bob's score: the player goes after him.
    const char* order[] = {"ann", "bob", "me", "cy"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scene->vCells[i]->szName, order[i]);
    EXPECT_TRUE(scene->vCells[2]->bMe);
    EXPECT_EQ(scene->tabView->getCurrentPage(), 2);
    EXPECT_EQ(scene->navigateView->getActionButtons()[2]->isVisible(), true) << "options off the first tab";
    // nLeague comes from rn in the CheckUser reply; once it is 3 that reply has been applied, so
    // the tagline can be checked without another wait.
    ASSERT_TRUE(pumpUntil([&] { return ME->nLeague == 3; })) << "the player refresh after the leaderboard";
    EXPECT_EQ(ME->szTagline, "fresh line");

    // From here the countdown runs to 145: 145 - 131 = 14 and 145 - 139 = 6. At 140 the download
    // text takes its place for a while.
    at(131);
    EXPECT_EQ(status(scene), "Next game in 14 seconds");
    at(139);
    EXPECT_EQ(status(scene), "Next game in 6 seconds");
    at(140);
    EXPECT_EQ(status(scene), "Downloading Game Board!");
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("/GetGame") == 1; }));
    at(145);
    EXPECT_EQ(status(scene), "Next game in 0 seconds");
    // Checked again after 145, so that later ticks asking for the board a second time would show
    // up.
    EXPECT_EQ(requestsTo("/GetGame"), 1u) << "one board download";
}

TEST_F(ResultSceneTest, TheListOpensScrolledToThePlayersRow) {
    std::string names = "[", scores = "[", taglines = "[", gems = "[";
    for (int i = 0; i < 29; ++i) {
        const char* comma = i ? "," : "";
        names += std::string(comma) + "\"p" + std::to_string(i) + "\"";
        // Scores run from 5000 down to 2200 in steps of 100, which leaves one clear gap for 2550.
        scores += std::string(comma) + std::to_string(5000 - 100 * i);
        taglines += std::string(comma) + "\"\"";
        gems += std::string(comma) + "1";
    }
    server.reply("/GetResults", 200,
                 "{\"u\":" + names + "],\"s\":" + scores + "],\"t\":" + taglines + "],\"tc\":" + gems + "]}");
    // 2550 with the bonus of 2%: after p24 (2600), before p25 (2500): index 25 of 30.
    ME->nLevel = 2;
    // The level has to be set before this call, because the bonus is worked out when the scene
    // opens.
    ResultScene* scene = openResult(2500);
    at(130);
    ASSERT_TRUE(pumpUntil([&] { return scene->vCells.size() == 30; }));
    EXPECT_EQ(scene->vCells[25]->szName, "me");
    // Thirty rows of 130 make 3900; row 25 starts at 3250, leaving 650 below its top edge, and
    // half the 664 view taken off gives 318.
    EXPECT_FLOAT_EQ(scene->getLeaderboardView()->getContentOffset().y, -318);
}

TEST_F(ResultSceneTest, AReplyThatIsNotJsonStillShowsThePlayer) {
    server.reply("/GetResults", 502, "<html>bad gateway</html>");
    ResultScene* scene = openResult();
    at(130);
    // The reply yields no rows, and the player's own row is put into an empty list.
    ASSERT_TRUE(pumpUntil([&] { return scene->vCells.size() == 1; }));
    EXPECT_EQ(scene->vCells[0]->szName, "me");
}

TEST_F(ResultSceneTest, AScoreThatNeverArrivesIsToldToThePlayer) {
    server.reply("/PostScore", 200, R"({"s":"Closed","msg":"Scores are taken only right after a game"})");
    ResultScene* scene = openResult();
    // "Closed" is final, so the failure is known without any retry; the tick at 111 then finds it
    // and fills the notice.
    ASSERT_TRUE(pumpUntil([&] { return ScorePoster::latest()->hasFailed(); }));
    at(111);
    EXPECT_NE(scene->getNoticeLabel()->getString().find("could not be sent"), std::string::npos);
}

TEST_F(ResultSceneTest, AGuestPostsNothingButSeesTheLeaderboard) {
    // Set before the scene opens, since the decision to post falls there.
    ME->bGuest = true;
    ResultScene* scene = openResult();
    at(130);
    ASSERT_TRUE(pumpUntil([&] { return scene->vCells.size() == 4; }));
    // For a signed-in player the refresh follows the leaderboard, so a few more frames give a
    // wrong CheckUser the time to be sent.
    app->advance(0.3f, 0.1f);
    EXPECT_EQ(requestsTo("/PostScore"), 0u);
    EXPECT_EQ(requestsTo("/CheckUser"), 0u);
    EXPECT_EQ(ScorePoster::latest(), nullptr);
}

TEST_F(ResultSceneTest, TheNextGameOpensAtTwentySixOnlyWithALife) {
    // With 2 lives the game opens and leaves 1; with 0 the alert appears and no game does.
    for (int lives : {2, 0}) {
        setCycleSecond(110);
        ME->nLife = LIFE_MAX;
        LifeManager::getInstance();  // made on full lives, so it catches nothing up
        ME->nLife = lives;
        // Without a period starting now, lives could be refilled from an older saved time and the
        // case with 0 would no longer test an empty stock.
        LifeManager::getInstance()->saveTime(true, -1);  // a refill period that starts now
        setCycleSecond(110);
        openResult();
        at(140);
        // Second 26 belongs to the next cycle, so the clock goes past the download at 140 first.
        at(26);
        app->advance(1.0f, 0.1f);  // the slide-in
        if (lives > 0) {
            EXPECT_NE(app->findByType<GameScene>(), nullptr);
            EXPECT_EQ(ME->nLife, lives - 1) << "the next game takes a life";
        } else {
            EXPECT_EQ(app->findByType<GameScene>(), nullptr);
            auto* alert = app->findByType<AlertView>();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->getMessage(),
                      "Oops! You are out of lives. Please wait for them to refill or purchase now!");
        }
        // Clears away the GameScene of the first round; findByType in the second round could
        // otherwise find it and fail the check that no game opened.
        app->director()->replaceScene(engine::Scene::create());
        app->step();
    }
}

}  // namespace
