// The replay store on every back end: a replay kept once per posted score, claimed under a lease,
// its outcome recorded once; the queue's order (the top of every league first, then the sample,
// then the rest) and its bound; the verified figures that feed the all-time board and the
// ratings; claimers that share a database never play the same replay twice. Part of the storage
// suite: add it to a back end's test sources next to StorageSuite.cpp.
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/StorageSuite.h"

using namespace lustrax::server;

namespace {

class ReplayFixture {
public:
    explicit ReplayFixture(std::unique_ptr<Storage>& db) : db_(db) {}

    // A player with a posted score of `game`.
    std::int64_t posted(const std::string& name, std::int64_t game, std::int64_t score, int league = 0,
                        std::int64_t gems = 40) {
        auto p = db_->findPlayerByName(name);
        const std::int64_t id =
            p ? p->id : db_->createPlayer(NewPlayer{name, name + "@example.org", "h", "", 1000}).value().id;
        EXPECT_EQ(db_->recordScore({id, game, score, gems, league, 5000 + game}), RecordResult::Accepted);
        return id;
    }

    // The scores of the claims until none is left, in claim order.
    static std::vector<std::int64_t> claimAll(ReplayStore& store, std::int64_t nowMs) {
        std::vector<std::int64_t> scores;
        while (auto c = store.claim(nowMs, 60'000)) scores.push_back(c->score);
        return scores;
    }

private:
    std::unique_ptr<Storage>& db_;
};

}  // namespace

TEST_P(StorageTest, AReplayIsKeptOnceClaimedUnderALeaseAndDecidedOnce) {
    ReplayFixture f(db);
    const std::int64_t alice = f.posted("Alice", 50, 700, 2, 61);
    const std::int64_t bob = makePlayer("Bob").id;
    auto store = GetParam().replays(TOP_ENTRIES);
    const std::string stream("\x01\x00\xff replay", 10);  // bytes, zeros included

    EXPECT_EQ(store->put(alice, 50, stream, 1000), ReplayPut::Kept);
    EXPECT_EQ(store->put(alice, 50, "again", 1001), ReplayPut::Duplicate);
    EXPECT_EQ(store->put(alice, 51, stream, 1002), ReplayPut::NoScore);
    EXPECT_EQ(store->put(bob, 50, stream, 1003), ReplayPut::NoScore);
    EXPECT_EQ(store->outcome(alice, 50), "");

    auto claimed = store->claim(2000, 1000);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->playerId, alice);
    EXPECT_EQ(claimed->game, 50);
    EXPECT_EQ(claimed->stream, stream);
    EXPECT_EQ(claimed->playerName, "Alice");
    EXPECT_EQ(claimed->score, 700);
    EXPECT_EQ(claimed->gems, 61);
    EXPECT_EQ(claimed->league, 2);
    EXPECT_EQ(claimed->totalScore, 700);
    EXPECT_EQ(claimed->games, 1);
    EXPECT_EQ(claimed->createdMs, 1000);
    // Leased: nobody else gets it until the lease runs out (a verifier that died).
    EXPECT_FALSE(store->claim(2999, 1000));
    ASSERT_TRUE(store->claim(3000, 1000));
    EXPECT_EQ(store->figures().lastClaimMs, 3000);

    EXPECT_TRUE(store->setOutcome(alice, 50, OUTCOME_VERIFIED, "", 1500, 3100));
    EXPECT_FALSE(store->setOutcome(alice, 50, OUTCOME_MISMATCH, "late", 900, 3200)) << "decided once";
    EXPECT_FALSE(store->claim(10'000, 1000));

    store.reset();
    reopen();
    store = GetParam().replays(TOP_ENTRIES);
    EXPECT_EQ(store->outcome(alice, 50), OUTCOME_VERIFIED);
    ReplayFigures figures = store->figures();
    EXPECT_EQ(figures.waiting, 0);
    EXPECT_EQ(figures.verified, 1);
    EXPECT_EQ(figures.mismatch, 0);
    EXPECT_EQ(figures.replayMicros, 1500);
}

TEST_P(StorageTest, TheQueueTakesTheTopOfEveryLeagueFirstNewestGameFirst) {
    ReplayFixture f(db);
    auto store = GetParam().replays(2);
    struct Post {
        const char* name;
        std::int64_t game, score;
        int league;
    };
    // Posted worst first, so every one was among the top when it came: the upkeep puts the
    // ones better scores pushed down back among the rest.
    const Post posts[] = {{"A", 10, 70, 0},  {"B", 10, 80, 0},  {"C", 10, 90, 0},  {"D", 10, 100, 0},
                          {"E", 10, 300, 1}, {"F", 10, 400, 1}, {"G", 10, 500, 1}, {"H", 9, 30, 0},
                          {"I", 9, 40, 0},   {"J", 9, 50, 0}};
    for (const Post& p : posts) {
        const std::int64_t id = f.posted(p.name, p.game, p.score, p.league);
        ASSERT_EQ(store->put(id, p.game, "r", 100), ReplayPut::Kept) << p.name;
    }
    // A score without a replay still takes its place: 40 is third in game 9 now.
    f.posted("Late", 9, 45, 0);
    store->shed(ShedPolicy{1000, 0, 0}, 200);
    EXPECT_EQ(store->figures().waitingTop, 5);
    // The best of every league before the second of any, game 10 before game 9; then the rest,
    // newest game first, best first.
    EXPECT_EQ(ReplayFixture::claimAll(*store, 300),
              (std::vector<std::int64_t>{500, 100, 400, 90, 50, 300, 80, 70, 40, 30}));
}

TEST_P(StorageTest, TheQueueStaysWithinItsBoundAndKeepsARandomSampleOfWhatItLetsGo) {
    ReplayFixture f(db);
    auto store = GetParam().replays(1);
    std::vector<std::int64_t> ids;
    for (int score = 1000; score >= 100; score -= 100) {
        ids.push_back(f.posted("P" + std::to_string(score), 20, score));
        ASSERT_EQ(store->put(ids.back(), 20, "r", 100), ReplayPut::Kept);
    }
    // Being played: the top one and the best of the rest.
    ASSERT_EQ(store->claim(200, 60'000)->score, 1000);
    ASSERT_EQ(store->claim(200, 60'000)->score, 900);

    // Room for four below the top: two in claim order (900 under its lease, 800), two sampled
    // at random from the seven after them; five let go.
    ShedResult shed = store->shed(ShedPolicy{4, 0.5, 0}, 300);
    EXPECT_EQ(shed.sampled, 2);
    EXPECT_EQ(shed.skipped, 5);
    ReplayFigures figures = store->figures();
    EXPECT_EQ(figures.waiting, 5);
    EXPECT_EQ(figures.waitingTop, 1);
    EXPECT_EQ(figures.skipped, 5);
    EXPECT_EQ(figures.oldestWaitingMs, 100);

    // The sample comes before the rest; the let-go are decided and cannot be played.
    std::vector<std::int64_t> order = ReplayFixture::claimAll(*store, 400);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_LT(order[0], 800);
    EXPECT_LT(order[1], 800);
    EXPECT_EQ(order[2], 800);
    int skipped = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (store->outcome(ids[i], 20) == OUTCOME_SKIPPED) {
            ++skipped;
            EXPECT_FALSE(store->setOutcome(ids[i], 20, OUTCOME_VERIFIED, "", 1, 500));
        }
    }
    EXPECT_EQ(skipped, 5);
    // Within the bound now: another pass changes nothing.
    shed = store->shed(ShedPolicy{4, 0.5, 0}, 500);
    EXPECT_EQ(shed.sampled + shed.skipped, 0);

    // No sample: what does not fit is let go, in claim order; and a game too old is let go whole.
    const std::int64_t low = f.posted("Low", 21, 5), lower = f.posted("Lower", 21, 4),
                       old = f.posted("Old", 3, 9);
    const std::int64_t top = f.posted("Top", 21, 50);
    for (std::int64_t id : {top, low, lower}) ASSERT_EQ(store->put(id, 21, "r", 600), ReplayPut::Kept);
    ASSERT_EQ(store->put(old, 3, "r", 600), ReplayPut::Kept);
    shed = store->shed(ShedPolicy{1, 0, 4}, 700);
    EXPECT_EQ(shed.skipped, 2);
    EXPECT_EQ(store->outcome(old, 3), OUTCOME_SKIPPED);
    EXPECT_EQ(store->outcome(lower, 21), OUTCOME_SKIPPED);
    EXPECT_EQ(store->outcome(low, 21), "");
    // (The game-20 replays are still under their leases.)
    EXPECT_EQ(ReplayFixture::claimAll(*store, 800), (std::vector<std::int64_t>{50, 5}));
}

TEST_P(StorageTest, OnlyVerifiedScoresMakeTheVerifiedBoardAndFigures) {
    ReplayFixture f(db);
    auto store = GetParam().replays(TOP_ENTRIES);
    struct Post {
        const char* name;
        std::int64_t game, score, gems;
        std::string_view outcome;
    };
    const Post posts[] = {
        {"Alice", 30, 900, 50, OUTCOME_VERIFIED},  {"Alice", 31, 1200, 45, OUTCOME_VERIFIED},
        {"Alice", 32, 5000, 99, OUTCOME_MISMATCH}, {"Alice", 33, 400, 70, OUTCOME_VERIFIED},
        {"Bob", 30, 1200, 40, OUTCOME_VERIFIED},   {"Carol", 31, 9000, 90, OUTCOME_MISMATCH},
        {"Dave", 33, 1200, 60, OUTCOME_VERIFIED},  {"Erin", 33, 800, 30, ""},
    };
    for (const Post& p : posts) {
        const std::int64_t id = f.posted(p.name, p.game, p.score, 0, p.gems);
        ASSERT_EQ(store->put(id, p.game, "r", 100), ReplayPut::Kept);
        if (!p.outcome.empty()) {
            ASSERT_TRUE(store->setOutcome(id, p.game, p.outcome, "", 10, 200));
        }
    }
    // A submitted score is no verified one.
    db->submitAllTimeScore(db->findPlayerByName("Erin")->id, 99'999, 300);

    // Ties at 1200: Bob posted it first (game 30), then Alice (31), then Dave (33).
    std::vector<std::string> names;
    for (const AllTimeRow& r : store->verifiedBoard(100)) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Alice", "Dave"}));
    EXPECT_EQ(store->verifiedBoard(2).size(), 2u);
    const std::int64_t alice = db->findPlayerByName("Alice")->id;
    auto rank = store->verifiedRank(alice);
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->rank, 2);
    EXPECT_EQ(rank->score, 1200);
    EXPECT_FALSE(store->verifiedRank(db->findPlayerByName("Carol")->id));
    EXPECT_FALSE(store->verifiedRank(db->findPlayerByName("Erin")->id));

    VerifiedFigures mine = store->verifiedFigures(alice, 50);
    EXPECT_EQ(mine.bestScore, 1200);
    EXPECT_EQ(mine.bestGems, 70);
    EXPECT_EQ(mine.recentScores, (std::vector<std::int64_t>{900, 1200, 400}));
    EXPECT_EQ(store->verifiedFigures(alice, 2).recentScores, (std::vector<std::int64_t>{1200, 400}));
    EXPECT_TRUE(store->verifiedFigures(db->findPlayerByName("Erin")->id, 50).recentScores.empty());
    EXPECT_EQ(store->mismatchedNames(32), (std::vector<std::string>{"Alice"}));

    // Scores whose replay never came are "no replay"; one with a replay keeps its own.
    const std::int64_t frank = f.posted("Frank", 33, 700);
    EXPECT_EQ(store->markMissing(30, 33, 400), 1);
    EXPECT_EQ(store->markMissing(30, 33, 401), 0);
    EXPECT_EQ(store->outcome(frank, 33), OUTCOME_NO_REPLAY);
    EXPECT_EQ(store->outcome(db->findPlayerByName("Erin")->id, 33), "");
    ReplayFigures figures = store->figures();
    EXPECT_EQ(figures.verified, 5);
    EXPECT_EQ(figures.mismatch, 2);
    EXPECT_EQ(figures.noReplay, 1);
    EXPECT_EQ(figures.waiting, 1);
}

TEST_P(StorageTest, ClaimersSharingTheDatabaseNeverPlayTheSameReplay) {
    ReplayFixture f(db);
    const int replays = 40;
    {
        auto store = GetParam().replays(4);
        for (int i = 0; i < replays; ++i) {
            const std::int64_t id = f.posted("P" + std::to_string(i), 60 + i % 3, 100 + i, i % 6);
            ASSERT_EQ(store->put(id, 60 + i % 3, "r", 100), ReplayPut::Kept);
        }
    }
    // Two stores (two verifier processes), each with two threads.
    std::vector<std::unique_ptr<ReplayStore>> stores;
    stores.push_back(GetParam().replays(4));
    stores.push_back(GetParam().replays(4));
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> claimed;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ReplayStore& store = *stores[static_cast<std::size_t>(t % 2)];
            while (auto c = store.claim(200, 60'000)) {
                store.setOutcome(c->playerId, c->game, OUTCOME_VERIFIED, "", 1, 300);
                std::lock_guard lock(mutex);
                claimed.emplace_back(c->playerId, c->game);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(claimed.size(), static_cast<std::size_t>(replays));
    EXPECT_EQ(std::set(claimed.begin(), claimed.end()).size(), static_cast<std::size_t>(replays));
    EXPECT_EQ(stores[0]->figures().verified, replays);
}
