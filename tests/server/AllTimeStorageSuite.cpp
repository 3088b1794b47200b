// The all-time board on every back end: each player's best submitted score kept, the board's
// order with ties, the top-100 cap and the caller's rank in the same order. Part of the storage
// suite: add it to a back end's test sources next to StorageSuite.cpp.
#include <string>
#include <vector>

#include "tests/server/StorageSuite.h"

using namespace lustrax::server;

namespace {

std::vector<std::string> namesOf(const std::vector<AllTimeRow>& rows) {
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name);
    return names;
}

}  // namespace

TEST_P(StorageTest, AllTimeKeepsEachPlayersBestAndSurvivesAReopen) {
    Player a = makePlayer("Alice");
    EXPECT_FALSE(db->allTimeRank(a.id));  // nothing submitted yet
    EXPECT_TRUE(db->allTimeBoard(100).empty());

    struct Step {
        std::int64_t submitted, best;
    };
    const Step steps[] = {{500, 500}, {300, 500}, {500, 500}, {0, 500}, {800, 800}, {799, 800}};
    std::int64_t t = 1000;
    for (const auto& s : steps) {
        EXPECT_EQ(db->submitAllTimeScore(a.id, s.submitted, t += 10), s.best) << "submitted " << s.submitted;
    }
    reopen();
    auto rank = db->allTimeRank(a.id);
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->rank, 1);
    EXPECT_EQ(rank->score, 800);
    auto board = db->allTimeBoard(100);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].name, "Alice");
    EXPECT_EQ(board[0].score, 800);
}

TEST_P(StorageTest, AllTimeTiesGoToWhoeverReachedTheScoreFirst) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob"), c = makePlayer("Carol"), d = makePlayer("Dave");
    db->setCountry(c.id, "FR");
    db->submitAllTimeScore(b.id, 1000, 10);
    db->submitAllTimeScore(a.id, 1000, 20);
    db->submitAllTimeScore(c.id, 2000, 30);
    db->submitAllTimeScore(d.id, 10, 5);
    // Bob submits his 1000 again later: an equal score keeps the time he first reached it.
    db->submitAllTimeScore(b.id, 1000, 40);
    auto board = db->allTimeBoard(100);
    EXPECT_EQ(namesOf(board), (std::vector<std::string>{"Carol", "Bob", "Alice", "Dave"}));
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[0].country, "FR");
    EXPECT_EQ(board[1].score, 1000);
    EXPECT_EQ(board[3].score, 10);
    // The ranks follow the same order.
    const std::pair<Player*, std::int64_t> ranks[] = {{&c, 1}, {&b, 2}, {&a, 3}, {&d, 4}};
    for (const auto& [p, expected] : ranks) {
        auto r = db->allTimeRank(p->id);
        ASSERT_TRUE(r) << p->name;
        EXPECT_EQ(r->rank, expected) << p->name;
    }
    // Alice passes Bob by beating the score, and then holds the new time.
    db->submitAllTimeScore(a.id, 1001, 50);
    EXPECT_EQ(namesOf(db->allTimeBoard(100)), (std::vector<std::string>{"Carol", "Alice", "Bob", "Dave"}));
    // Same score at the same moment: the older player (lower id) first.
    Player e = makePlayer("Eve");
    db->submitAllTimeScore(e.id, 10, 5);
    EXPECT_EQ(db->allTimeRank(d.id)->rank, 4);
    EXPECT_EQ(db->allTimeRank(e.id)->rank, 5);
}

TEST_P(StorageTest, AllTimeBoardIsCappedAndRanksGoOnBeyondTheCap) {
    std::vector<Player> players;
    for (int i = 0; i < 105; ++i) {
        players.push_back(makePlayer("p" + std::to_string(i)));
        db->submitAllTimeScore(players.back().id, 10 * i, 1000 + i);
    }
    auto board = db->allTimeBoard(100);
    ASSERT_EQ(board.size(), 100u);
    EXPECT_EQ(board.front().name, "p104");
    EXPECT_EQ(board.back().name, "p5");
    for (std::size_t i = 1; i < board.size(); ++i) EXPECT_GT(board[i - 1].score, board[i].score) << i;
    auto last = db->allTimeRank(players[0].id);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->rank, 105);
    EXPECT_EQ(last->score, 0);
    EXPECT_EQ(db->allTimeBoard(3).size(), 3u);
}
