// The score writer on a real SQLite file: every post gets its own result once its batch is
// stored, a post the storage refuses costs the others of its batch nothing, and a writer that
// goes away first stores and answers what was queued.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "server/src/ScoreWriter.h"
#include "tests/support/TempDir.h"

using namespace lustrax::server;

namespace {

class ScoreWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage_ = openSqliteStorage(dir_ / "db.sqlite");
        for (int i = 0; i < 8; ++i) {
            auto p = storage_->createPlayer({"P" + std::to_string(i), "p@example.org", "x", "", 0});
            ASSERT_TRUE(p);
            ids_.push_back(p->id);
        }
    }

    testsupport::TempDir dir_{"lustrax-writer"};
    std::unique_ptr<Storage> storage_;
    std::vector<std::int64_t> ids_;
};

using Result = std::optional<RecordResult>;

TEST_F(ScoreWriterTest, PostsFromManyThreadsEachGetTheirResultOnceStored) {
    ScoreWriter writer(*storage_);
    std::mutex m;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<Result>> results;  // by player, game
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < ids_.size(); ++t) {
        threads.emplace_back([&, t] {
            for (std::int64_t game = 0; game < 40; ++game) {
                // Every game twice: the second is a duplicate, whichever batch each lands in.
                for (int copy = 0; copy < 2; ++copy) {
                    ScoreEntry e{ids_[t], game, 10 + game, 5, 0, game};
                    writer.post(e, [&, key = std::make_pair(ids_[t], game)](Result r) {
                        std::lock_guard lock(m);
                        results[key].push_back(r);
                    });
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    writer.flush();
    ASSERT_EQ(results.size(), ids_.size() * 40);
    for (const auto& [key, rs] : results) {
        ASSERT_EQ(rs.size(), 2u);
        ASSERT_TRUE(rs[0] && rs[1]);
        EXPECT_NE(*rs[0], *rs[1]) << "player " << key.first << " game " << key.second;
    }
    for (std::int64_t id : ids_) {
        PlayerStats s = storage_->stats(id, 50);
        EXPECT_EQ(s.games, 40);
        EXPECT_EQ(s.totalScore, 40 * 10 + 39 * 40 / 2);
        EXPECT_EQ(s.recentScores.size(), 40u);
    }
}

TEST_F(ScoreWriterTest, AnEntryTheStorageRefusesFailsAloneAndTheRestOfItsBatchIsStored) {
    ScoreWriter writer(*storage_);
    // The first post's callback holds the writer until the others are queued, so they make one
    // batch together.
    std::promise<void> queued;
    std::shared_future<void> go = queued.get_future().share();
    std::vector<Result> results(5);
    writer.post({ids_[0], 1, 100, 10, 0, 0}, [&, go](Result r) {
        results[0] = r;
        go.wait();
    });
    const std::int64_t nobody = 999999;  // no such player: the storage refuses the row
    std::vector<ScoreEntry> rest = {{ids_[1], 1, 200, 10, 0, 1},
                                    {nobody, 1, 300, 10, 0, 2},
                                    {ids_[2], 1, 400, 10, 0, 3},
                                    {ids_[1], 1, 500, 10, 0, 4}};
    for (std::size_t i = 0; i < rest.size(); ++i) {
        writer.post(rest[i], [&, i](Result r) { results[i + 1] = r; });
    }
    queued.set_value();
    writer.flush();
    using R = RecordResult;
    EXPECT_EQ(results,
              (std::vector<Result>{R::Accepted, R::Accepted, std::nullopt, R::Accepted, R::Duplicate}));
    EXPECT_EQ(storage_->stats(ids_[1], 50).totalScore, 200);
    EXPECT_EQ(storage_->stats(ids_[2], 50).totalScore, 400);
}

TEST_F(ScoreWriterTest, AWriterThatGoesAwayStoresAndAnswersWhatWasQueued) {
    std::vector<Result> results(ids_.size());
    {
        ScoreWriter writer(*storage_);
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            writer.post({ids_[i], 3, 50, 5, 0, 0}, [&, i](Result r) { results[i] = r; });
        }
    }
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        EXPECT_EQ(results[i], Result(RecordResult::Accepted)) << i;
        EXPECT_EQ(storage_->stats(ids_[i], 50).games, 1) << i;
    }
}

}  // namespace
