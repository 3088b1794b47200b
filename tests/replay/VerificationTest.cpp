// A posted score against the replay of its game: a bot's honest game verifies; a raised score,
// an added touch, a stream of another game, board or player, a level bonus the player cannot
// have, a cut, truncated or garbage stream are each a mismatch with their reason, and nothing
// crashes.
#include <functional>
#include <string>

#include "replay/Verification.h"
#include "scenes/ResultRules.h"
#include "scenes/ResultScene.h"
#include "tests/game/GameFixture.h"

using namespace gametest;

namespace {

const char* const kBoard = "16180339887498948";

// playOneGame has to run before honestPost, which takes its score and gems from the members that
// the game leaves behind.
class VerificationTest : public GameFixture {
protected:
    // A short bot game on the real game scene, from cycle second 96; its inputs.
    ReplayStream playOneGame() {
        seedRandom(5);
        loadBoard(kBoard);
        ME->szName = "Honest Ann";
        for (int& n : ME->nPowerup) n = 1;
        setCycleSecond(96);
        openGame();
        // -1 stands for no result yet; the loop ends once a score of 0 or more is there, or after
        // 5000 frames, about 83 s.
        ResultScene::nScore = -1;
        float sinceMove = 0;
        for (int frame = 0; frame < 5000 && ResultScene::nScore < 0; ++frame) {
            const float dt = 1.0f / 60;
            sinceMove += dt;
            // A move comes at the earliest 0.25 s after the last one, about 15 frames, and waits
            // while the game has no solution to offer.
            if (game->isGameRunning() && sinceMove >= 0.25f && !game->getSolution().empty()) {
                sinceMove = 0;
                Matrix m = game->getSolution().front();
                app->touchBegan(posGem[m.x][m.y]);
                app->touchEnded(posGem[m.x][m.y]);
            }
            app->advanceWallClock(dt);
            app->step(1, dt);
        }
        EXPECT_GE(ResultScene::nScore, 0);
        gameScore = game->getScore();
        gems = game->getGemCount();
        ReplayStream inputs = GameScene::lastGameInputs();
        // The game number changes at second 26 of the 120 s cycle: a start at 1767261696 gives
        // 1767261670 / 120 = 14727180.
        inputs.game = (inputs.startSecond - 26) / 120;
        // Must stay the same 7 that honestPost works into the posted score.
        inputs.levelBonus = 7;
        return inputs;
    }

    PostedScore honestPost(const ReplayStream& s) const {
        PostedScore p;
        p.game = s.game;
        p.boardSeed = kBoard;
        p.playerName = "Honest Ann";
        p.score = scoreWithBonus(gameScore, 7);
        p.gems = gems;
        // The highest bonus the player may have; 7 lies within it, and the case that lowers it to
        // 3 shuts the 7 out.
        p.maxLevelBonus = 20;
        return p;
    }

    int gameScore = 0, gems = 0;
};

struct Forgery {
    const char* name;
    // verifyReplay gets the wire and the post but not the stream, so a change to the stream has no
    // effect until it is encoded into the wire again.
    std::function<void(ReplayStream&, PostedScore&, std::string& wire)> forge;
    const char* reason;  // "" for an honest one
};

TEST_F(VerificationTest, AnHonestGameVerifiesAndEveryForgeryIsCaught) {
    const ReplayStream inputs = playOneGame();
    ASSERT_GT(gameScore, 0);
    ASSERT_GT(inputs.touches.size(), 10u);
    app.reset();  // the verifications run their own engine

    auto reencode = [](ReplayStream& s, std::string& wire) { wire = encodeReplay(s); };
    const Forgery cases[] = {
        {"honest", [](ReplayStream&, PostedScore&, std::string&) {}, ""},
        {"score raised by one point", [](ReplayStream&, PostedScore& p, std::string&) { p.score += 1; },
         "points"},
        {"one gem more", [](ReplayStream&, PostedScore& p, std::string&) { p.gems += 1; }, "gems"},
        {"added touches",
         [&](ReplayStream& s, PostedScore&, std::string& wire) {
             // Each of the game's moves played a second time, a quarter second later.
             std::vector<ReplayTouch> more;
             for (const ReplayTouch& t : s.touches) {
                 more.push_back(t);
                 // A copy past the last frame would get the stream refused by the decoder instead
                 // of replayed to a different score.
                 if (t.frame + 15 < s.frameSteps.size()) more.push_back({t.frame + 15, t.x, t.y});
             }
             // The copies are out of frame order: touches at 30 and 40 give 30, 45, 40, 55. The
             // sort makes that 30, 40, 45, 55, and being stable it keeps touches of one frame in
             // their order.
             std::stable_sort(more.begin(), more.end(),
                              [](const ReplayTouch& a, const ReplayTouch& b) { return a.frame < b.frame; });
             s.touches = more;
             reencode(s, wire);
         },
         "points"},
        {"another game's stream",
         [&](ReplayStream& s, PostedScore&, std::string& wire) {
             s.game += 1;
             reencode(s, wire);
         },
         "of game"},
        {"another board",
         [](ReplayStream&, PostedScore& p, std::string&) { p.boardSeed = "27182818284590452"; },
         "another board"},
        {"another player's stream",
         [](ReplayStream&, PostedScore& p, std::string&) { p.playerName = "Mallory"; }, "another player's"},
        {"a level bonus above the level",
         [](ReplayStream&, PostedScore& p, std::string&) { p.maxLevelBonus = 3; }, "level bonus"},
        {"a stream cut before the end",
         [&](ReplayStream& s, PostedScore&, std::string& wire) {
             s.frameSteps.resize(s.frameSteps.size() / 2);
             // Entries of the dropped frames go too, or the decoder would refuse the stream and
             // the reason would not be the missing end.
             std::erase_if(s.touches, [&](const ReplayTouch& t) { return t.frame >= s.frameSteps.size(); });
             std::erase_if(s.seconds, [&](const ReplaySecond& c) { return c.frame >= s.frameSteps.size(); });
             reencode(s, wire);
         },
         "did not end"},
        {"truncated bytes",
         [](ReplayStream&, PostedScore&, std::string& wire) { wire.resize(wire.size() * 2 / 3); },
         "does not parse"},
        {"garbage", [](ReplayStream&, PostedScore&, std::string& wire) { wire = std::string(3000, '\x7f'); },
         "does not parse"},
    };
    for (const Forgery& c : cases) {
        ReplayStream s = inputs;
        PostedScore posted = honestPost(inputs);
        std::string wire = encodeReplay(s);
        c.forge(s, posted, wire);
        const Verification v = verifyReplay(wire, posted);
        if (!*c.reason) {
            EXPECT_TRUE(v.verified) << c.name << ": " << v.reason;
            continue;
        }
        EXPECT_FALSE(v.verified) << c.name;
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.name << ": " << v.reason;
    }
}

// With one unseen game, 6000 + 72,100 = 78,100 covers the 78,000 points of twelve levels; the
// thirteenth needs 91,000 in all, so the expected 13 is reached through the game's bonus.
TEST(LevelBonusBound, TheStoredGamesGiveALowerLevelThanGamesWithoutAScoreCould) {
    LEVELINFO.clear();
    // Level i + 1 costs 1000 * (i + 1) points of its own, so the first three take 1000 + 2000 +
    // 3000 = 6000.
    for (int i = 0; i < 40; ++i) LEVELINFO.push_back({1000 * (i + 1), 0, 0, 0});
    EXPECT_EQ(levelBonusBound(0, 0), 0);
    EXPECT_EQ(levelBonusBound(999, 0), 0);
    EXPECT_EQ(levelBonusBound(1000 + 2000 + 3000, 0), 3);
    // One game the server never saw could have given up to 72 100 points and its bonus.
    EXPECT_EQ(levelBonusBound(1000 + 2000 + 3000, 1), 13);
    // LEVELINFO is global, and fixtures load the real table only when they find it empty.
    LEVELINFO.clear();
}

}  // namespace
