// The result scene's rules on their own: bonus arithmetic, the instant leaderboard reply with
// hostile shapes, where the player goes in it, and where the list starts scrolled.
#include <gtest/gtest.h>

#include "net/ServerApi.h"
#include "scenes/ResultRules.h"

namespace {

// Checks the pure rules behind the result page, with no scene, server or clock: each test feeds a
// table of inputs to a function from ResultRules and compares plain values. The rules form a
// chain: the level gives a percentage, the percentage raises the score, the raised score decides
// the player's place in the leaderboard reply, and that place decides where the list starts
// scrolled. The reply is parsed from JSON text first, so wrong types and uneven arrays go through
// the same reader as good ones. The tests share no state.
TEST(ResultRulesTest, TheLevelBonusAddsOnePercentPerLevelUpToTwenty) {
    struct Case {
        int level, score, bonus, shown, xp;
    };
    // Fractions are dropped and XP is taken from the score already raised: 1000 at level 7 gives
    // 1070, and 7% of 1070 is 74.9, so 74 and not the 70 that 1000 would give. Level 25 stops at
    // 20%.
    const Case cases[] = {
        {7, 1000, 7, 1070, 74}, {25, 1000, 20, 1200, 240}, {20, 1000, 20, 1200, 240},
        {3, 0, 3, 0, 0},        {0, 555, 0, 555, 0},       {1, 999, 1, 1008, 10},
    };
    for (const Case& c : cases) {
        const int bonus = bonusPercent(c.level);
        EXPECT_EQ(bonus, c.bonus) << c.level;
        const int shown = scoreWithBonus(c.score, bonus);
        EXPECT_EQ(shown, c.shown) << c.level << " " << c.score;
        EXPECT_EQ(bonusXp(shown, bonus), c.xp) << c.level << " " << c.score;
    }
}

// Builds a leaderboard in the order given, without sorting; fields other than name and score keep
// their defaults.
std::vector<User> rows(std::initializer_list<std::pair<const char*, int>> list) {
    std::vector<User> out;
    for (auto [name, score] : list) {
        User u;
        u.szName = name;
        u.nScore = score;
        out.push_back(u);
    }
    return out;
}

TEST(ResultRulesTest, AMissingPlayerGoesAfterEveryEqualOrBetterScore) {
    struct Case {
        int score;
        size_t rank;  // 1-based
    };
    // 800 ties with b and lands behind it at rank 3; 700 ties with the last row and goes to the
    // end, as 500 does.
    for (const Case& c : {Case{800, 3}, Case{1000, 1}, Case{500, 4}, Case{900, 2}, Case{700, 4}}) {
        User me;
        me.szName = "me";
        me.nScore = c.score;
        std::vector<User> list = withPlayer(rows({{"a", 900}, {"b", 800}, {"c", 700}}), me);
        // Stops the test here if the player was not added, since the next line indexes up to the
        // fourth row.
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[c.rank - 1].szName, "me") << c.score;
    }
    // The player is recognised by name, not by score: b is already listed with 800, so the local 5
    // neither adds a second row nor changes the one sent.
    User me;
    me.szName = "b";
    me.nScore = 5;
    std::vector<User> asSent = withPlayer(rows({{"a", 900}, {"b", 800}}), me);
    ASSERT_EQ(asSent.size(), 2u) << "a reply that holds the player is shown unchanged";
    EXPECT_EQ(asSent[1].nScore, 800);
    EXPECT_EQ(withPlayer({}, me).size(), 1u);
}

TEST(ResultRulesTest, TheListStartsWhereThePlayersRowIsInView) {
    struct Case {
        int rows, mine;
        float rx, ry;
        int y;
    };
    // Rows are 130 high and the view 664, so 332 is half of it. "Below" runs from the row's top
    // edge to the list's end: 3900 - 3250 = 650, and 650 - 332 = 318 puts that edge mid-view. The
    // offset stays between 664 - total and 0, except that a list shorter than the view gets a
    // positive one, 274 for three rows. Row heights scale with rx and the view with ry, hence 1097
    // and 1122.
    const Case cases[] = {
        {30, 25, 1, 1, -318},       // total 3900, top 3250, below 650: the row is centred
        {30, 2, 1, 1, 664 - 3900},  // near the top: the first rows
        {30, 29, 1, 1, 0},          // below 130 < 332: the last rows
        {3, 2, 1, 1, 664 - 390},    // a short list stays at its top
        {30, 25, 1080 / 640.0f, 1920 / 1136.0f, -(1097 - 561)},  // 1080x1920: below 1097, view 1122
    };
    for (const Case& c : cases)
        EXPECT_EQ(initialContainerY(c.rows, c.mine, c.rx, c.ry), c.y) << c.rows << "/" << c.mine;
}

TEST(ResultRulesTest, TheReplyGivesOnlyTheRowsEveryArrayHas) {
    struct Case {
        const char* reply;
        int rows;  // -1: no leaderboard
        const char* firstName;
    };
    // The name array decides whether there is a leaderboard at all; without one the result is
    // empty, not a list of zero rows. The other arrays only limit the rows: the shortest sets the
    // count, and a missing or wrongly typed one counts as no rows. A wrongly typed entry, such as
    // a null tagline or 2.5 gems, costs its row. Countries may be absent.
    const Case cases[] = {
        {R"({"u":["a","b"],"s":[9,8],"t":["x","y"],"tc":[3,2],"c":["DE","FR"]})", 2, "a"},
        {R"({"u":["a","b","c"],"s":[9,8],"t":["x","y","z"],"tc":[3,2,1]})", 2, "a"},
        {R"({"u":["a"],"s":[9,8,7],"t":["x","y"],"tc":[3,2]})", 1, "a"},
        {R"({"u":["a","b"],"s":[9],"t":"x","tc":[3,2]})", 0, ""},
        {R"({"u":["a","b"],"tc":[3,2]})", 0, ""},
        {R"({"u":[1,"b"],"s":[9,"8"],"t":["x","y"],"tc":[3,2]})", 0, ""},
        {R"({"u":["a","b"],"s":[9,8],"t":["x",null],"tc":[3,2.5]})", 1, "a"},
        {R"({"u":"a","s":[9],"t":["x"],"tc":[3]})", -1, ""},
        {R"({"s":"OK"})", -1, ""},
        {R"([["a"],[9]])", -1, ""},
    };
    for (const Case& c : cases) {
        rapidjson::Document doc = parseToJson(c.reply);
        auto list = readInstantLeaderboard(doc);
        if (c.rows < 0) {
            EXPECT_FALSE(list.has_value()) << c.reply;
            continue;
        }
        ASSERT_TRUE(list.has_value()) << c.reply;
        // Has to hold before front() is called below, which is undefined on an empty vector.
        ASSERT_EQ(static_cast<int>(list->size()), c.rows) << c.reply;
        if (c.rows > 0) EXPECT_EQ(list->front().szName, c.firstName) << c.reply;
    }
    rapidjson::Document full = parseToJson(R"({"u":["a"],"s":[9],"t":["hello"],"tc":[3]})");
    User row = readInstantLeaderboard(full)->front();
    EXPECT_EQ(row.nScore, 9);
    EXPECT_EQ(row.nGem, 3);
    EXPECT_EQ(row.szTagline, "hello");
}

// The server sends at most the board's hundred rows; a reply with thousands would have built a
// row, with a request of its own, for each.
TEST(ResultRulesTest, AReplyWithMoreRowsThanTheBoardIsCutToTheBoard) {
    // Four parallel JSON arrays, grown as text. Scores fall from 5000 to 1, so the order of the
    // reply is also the order of rank.
    std::string u, s, t, tc;
    for (int i = 0; i < 5000; ++i) {
        const char* comma = i ? "," : "";
        u += comma + ("\"p" + std::to_string(i) + "\"");
        s += comma + std::to_string(5000 - i);
        t += comma + std::string("\"\"");
        tc += comma + std::string("1");
    }
    rapidjson::Document doc =
        parseToJson("{\"u\":[" + u + "],\"s\":[" + s + "],\"t\":[" + t + "],\"tc\":[" + tc + "]}");
    auto list = readInstantLeaderboard(doc);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), INSTANT_LEADERBOARD_MAX_ROWS);
    EXPECT_EQ(list->front().szName, "p0");
    // p0 to p99 are a hundred rows, so the cut keeps the start of the reply and drops the tail.
    EXPECT_EQ(list->back().szName, "p99");
}

}  // namespace
