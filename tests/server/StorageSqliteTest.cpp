// The storage suite on SQLite, each test on its own temporary file.
#include <sqlite3.h>

#include <filesystem>

#include "tests/server/SqliteRowidLayout.h"
#include "tests/server/StorageSuite.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the shared storage suite on SQLite and adds tests for the version stamp in the file, the
// choice of back end by the db value, the first replay table and the write-ahead log. The
// functions handed to the suite share this one path. A fresh open moves it to a new file, and
// later reopens, rewinds and replay stores work on that same file. So a fresh open, or a test that
// sets the path itself, has to come first.
std::string currentPath;

std::unique_ptr<lustrax::server::Storage> openSqlite(bool fresh) {
    if (fresh) {
        // One folder per test process; gone when the process ends.
        static testsupport::TempDir dir("lustrax-storage");
        // Counts up to t1.sqlite, t2.sqlite and so on, so no fresh open in this process meets an
        // earlier test's data.
        static int counter = 0;
        currentPath = dir / ("t" + std::to_string(++counter) + ".sqlite");
    }
    return lustrax::server::openSqliteStorage(currentPath);
}

// Works over its own raw connection, so callers close their storage first. It returns void because
// ASSERT_EQ leaves a function with a plain return.
void rewindSqlite(int version, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(currentPath.c_str(), &raw), SQLITE_OK);
    // The layout change runs ahead of the caller's SQL, so that SQL already meets the older
    // tables.
    const std::string layout = version < ORDERED_LAYOUT_VERSION ? TO_ROWID_LAYOUT : "";
    // sqlite3_exec stops at the first failing statement, so the version is stamped only once all
    // the SQL before it has worked.
    const std::string script = layout + sql + "; PRAGMA user_version = " + std::to_string(version);
    char* error = nullptr;
    // EXPECT rather than ASSERT, so that a failing script still reaches the free and the close
    // below.
    EXPECT_EQ(sqlite3_exec(raw, script.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
}

}  // namespace

std::unique_ptr<lustrax::server::ReplayStore> replaysSqlite(int topEntries) {
    return lustrax::server::openReplayStore("sqlite:" + currentPath, topEntries);
}

// The 3 is beforeNameKeys, the version to which the old-names test rewinds. The last argument
// makes the back end's name the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Sqlite, StorageTest,
                         ::testing::Values(StorageBackend{"sqlite", openSqlite, rewindSqlite, replaysSqlite,
                                                          3}),
                         [](const auto& info) { return info.param.name; });

TEST(SqliteStorage, RefusesADatabaseFromANewerServer) {
    testsupport::TempDir dir("lustrax-storage-new");
    std::string path = dir / "db.sqlite";
    lustrax::server::openSqliteStorage(path).reset();
    {
        auto db = lustrax::server::openSqliteStorage(path);
        EXPECT_GE(db->schemaVersion(), 1);
    }
    // Pretend a later server migrated the file.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 999", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    // The version is read from user_version, so 999 alone, with the tables unchanged, has to be
    // enough for a refusal.
    EXPECT_THROW(lustrax::server::openSqliteStorage(path), lustrax::server::StorageError);
}

TEST(OpenStorage, ChoosesTheBackEndByTheDbValue) {
    EXPECT_THROW(lustrax::server::openStorage("mysql://x"), lustrax::server::StorageError);
    // A known prefix with no path after it is refused just like an unknown scheme.
    EXPECT_THROW(lustrax::server::openStorage("sqlite:"), lustrax::server::StorageError);
    testsupport::TempDir dir("lustrax-storage-open");
    auto db = lustrax::server::openStorage("sqlite:" + (dir / "x.sqlite"));
    EXPECT_GE(db->schemaVersion(), 1);
    db.reset();
}

TEST(SqliteStorage, ReplaysKeptByTheFirstReplayTableKeepTheirOutcomes) {
    testsupport::TempDir dir("lustrax-storage-replays");
    // rewindSqlite works on currentPath, so the test points it at its own file.
    currentPath = dir / "db.sqlite";
    lustrax::server::openSqliteStorage(currentPath).reset();
    // The table as the replay store first made it by itself, with a verified, a mismatched and
    // a waiting replay.
    rewindSqlite(5, R"SQL(
DROP TABLE verify_totals; DROP TABLE verified_best; DROP TABLE replays;
CREATE TABLE replays (player_id INTEGER NOT NULL, game INTEGER NOT NULL, stream BLOB NOT NULL,
  received_ms INTEGER NOT NULL, outcome TEXT NOT NULL DEFAULT '', detail TEXT NOT NULL DEFAULT '',
  lease_until_ms INTEGER NOT NULL DEFAULT 0, cpu_us INTEGER NOT NULL DEFAULT 0,
  decided_ms INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (player_id, game));
CREATE INDEX replays_waiting ON replays(outcome, game);
INSERT INTO players (id, name, name_key, name_skeleton, email, password_hash, created_ms) VALUES
  (1, 'Ann', 'ann', 'ann', 'a@example.org', 'h', 1), (2, 'Ben', 'ben', 'ben', 'b@example.org', 'h', 2);
INSERT INTO scores VALUES (1, 40, 900, 50, 1, 10), (2, 40, 950, 60, 1, 11), (1, 41, 300, 20, 1, 12);
INSERT INTO replays (player_id, game, stream, received_ms, outcome, cpu_us) VALUES
  (1, 40, x'01', 20, 'verified', 700), (2, 40, x'02', 21, 'mismatch', 800), (1, 41, x'0304', 22, '', 0))SQL");
    // Nothing else opens the file after the rewind, so this call has to bring the old tables up to
    // date by itself.
    auto store = lustrax::server::openReplayStore("sqlite:" + currentPath, 100);
    const lustrax::server::ReplayFigures f = store->figures();
    EXPECT_EQ(f.verified, 1);
    EXPECT_EQ(f.mismatch, 1);
    EXPECT_EQ(f.waiting, 1);
    // 700 for Ann's verified replay plus 800 for Ben's mismatched one; the waiting one adds 0.
    EXPECT_EQ(f.replayMicros, 1500);
    auto board = store->verifiedBoard(10);
    // Ben's 950 is the higher score, but his replay did not match, so only Ann's 900 is on the
    // board.
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].name, "Ann");
    EXPECT_EQ(board[0].score, 900);
    auto claimed = store->claim(100, 1000);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->game, 41);
    EXPECT_EQ(claimed->score, 300);
    EXPECT_EQ(claimed->stream, std::string("\x03\x04", 2));
}

// The write-ahead log is copied back into the database as it fills: after a score batch once the
// batch's replies are out (afterScoreBatch), after any other write at once. Either way it stays
// near the checkpoint's size instead of growing with every commit.
TEST(SqliteStorage, TheWriteAheadLogStaysSmallUnderScoresAndOtherWrites) {
    using namespace lustrax::server;
    testsupport::TempDir dir("lustrax-storage-wal");
    const std::string path = dir / "db.sqlite";
    auto db = openSqliteStorage(path);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 2000; ++i)
        ids.push_back(db->createPlayer({"p" + std::to_string(i), "p@example.org", "x", "", 0})->id);
    const auto walBytes = [&] { return std::filesystem::file_size(path + "-wal"); };
    // Some 60 pages a batch, 4,000 in all: without checkpoints the log would hold every one.
    constexpr std::uintmax_t BOUND = 6u * 1024 * 1024;
    for (int batch = 0; batch < 60; ++batch) {
        std::vector<ScoreEntry> entries;
        for (int i = 0; i < 200; ++i) {
            // 7 shares no factor with 2000, so the 200 players of a batch are all different, and
            // each batch is a game of its own: no entry is a duplicate.
            std::int64_t id = ids[static_cast<std::size_t>((batch * 397 + i * 7) % 2000)];
            entries.push_back({id, 1000 + batch, 100 + i, 10, 0, batch});
        }
        db->recordScores(entries);
        db->afterScoreBatch();
        EXPECT_LT(walBytes(), BOUND) << "after batch " << batch;
    }
    // No afterScoreBatch here: these writes have to keep the log small by themselves.
    for (int i = 0; i < 3000; ++i)
        db->setTagline(ids[static_cast<std::size_t>(i % 2000)], "t" + std::to_string(i));
    EXPECT_LT(walBytes(), 6u * 1024 * 1024);
    // The first player is in batches 0, 9, 18, 27, 35, 44 and 53. Those seven games fit in the 50
    // asked for, so the counted total and the list must agree.
    EXPECT_EQ(db->stats(ids[0], 50).games, db->stats(ids[0], 50).recentScores.size());
}
