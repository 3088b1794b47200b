// ReplayStore on SQLite: one connection behind a mutex (a replay is put once per game and player,
// and claimed once per verification, far from the scores' rate), in the scores' database file.
// Its tables come with the storage's migrations.
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <random>

#include "server/storage/ReplayShed.h"
#include "server/storage/ReplayStore.h"

namespace lustrax::server {
namespace {

// Keeps the replays of posted scores as a work queue and records what verification makes of them.
// A row enters through put(), is leased by claim() and decided by setOutcome(), while shed() trims
// the waiting rows and markMissing() adds decided rows for scores that have none. Decisions are
// also added to running totals in the same transaction, and a verified one feeds the table behind
// the all-time board and ranks. The public methods share one connection and hold its mutex from
// start to end, so the private helpers take no lock themselves.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StorageError("sqlite replays: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Prepared for one use and finalized on leaving scope. Values go to the placeholders from left to
// right as the calls are chained, so their order must match the SQL. Nothing resets the statement
// or index_, so a second run needs a new object.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // When this throws, the destructor does not run, but nothing leaks: SQLite leaves stmt_
        // null after a failed prepare.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail(db, std::string("prepare ") + sql);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(std::int64_t v) {
        if (sqlite3_bind_int64(stmt_, ++index_, v) != SQLITE_OK) fail(db_, "bind");
        return *this;
    }
    Statement& text(std::string_view v) {
        // A null pointer would be bound as SQL NULL, which an empty view may carry, hence the
        // substitute. SQLITE_TRANSIENT makes SQLite copy the characters, so the view need not
        // outlive this call.
        if (sqlite3_bind_text(stmt_, ++index_, v.data() ? v.data() : "", static_cast<int>(v.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            fail(db_, "bind");
        return *this;
    }
    Statement& blob(std::string_view v) {
        if (sqlite3_bind_blob(stmt_, ++index_, v.data() ? v.data() : "", static_cast<int>(v.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            fail(db_, "bind");
        return *this;
    }
    // True while a row is ready, false once the statement has finished; other results throw. The
    // writes here return no rows, so a single step runs them completely.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, std::string("step ") + sqlite3_sql(stmt_));
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string bytes(int col) const {
        // SQLite gives a null pointer for NULL and for a zero-length blob alike; both become an
        // empty string. The explicit length keeps zero bytes inside a stream, and the copy stays
        // valid after the next step.
        const void* p = sqlite3_column_blob(stmt_, col);
        return p ? std::string(static_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
};

class SqliteReplayStore : public ReplayStore {
public:
    // At least 1, so that top_ - 1 is a usable OFFSET. The file is opened without the create flag,
    // so a missing database is an error, and without SQLite's own locking, because mutex_ already
    // serializes the calls.
    SqliteReplayStore(const std::string& path, int topEntries) : top_(std::max(topEntries, 1)) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails. Its message must be read
            // before the close, and the close must happen here since the destructor does not run
            // after a throwing constructor.
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError("sqlite replays: cannot open " + path + ": " + msg);
        }
        // Waits up to 10 seconds for a lock held by another connection to the same file, such as
        // the storage's writer.
        sqlite3_busy_timeout(db_, 10000);
        // This setting belongs to the connection, so the storage's own does not cover this one.
        exec("PRAGMA synchronous=FULL");
    }
    ~SqliteReplayStore() override { sqlite3_close(db_); }

    ReplayPut put(std::int64_t playerId, std::int64_t game, std::string_view stream,
                  std::int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        Statement posted(db_, "SELECT score, league FROM scores WHERE player_id = ? AND game = ?");
        // A replay is kept only for a score already recorded, so the score must be stored first.
        if (!posted.bind(playerId).bind(game).step()) return ReplayPut::NoScore;
        const std::int64_t score = posted.integer(0), league = posted.integer(1);
        // Among the top when fewer than top_ scores of its league are better so far; a better
        // one coming later moves it down in shed().
        Statement kth(db_,
                      "SELECT score FROM scores WHERE game = ? AND league = ? ORDER BY score DESC "
                      "LIMIT 1 OFFSET ?");
        // Reads the score in place top_ of this game and league; no row means there are fewer than
        // top_ scores. With top_ = 3 and scores 90, 80, 80, 70, offset 2 gives 80: a post of 80 is
        // in the top, 70 is not. Ties at the cut all count as top, so there can be more than top_
        // of them.
        const bool top = !kth.bind(game).bind(league).bind(top_ - 1).step() || kth.integer(0) <= score;
        // Outside the top the exact place is not counted. These rows share top_ as their rank, and
        // the queue then orders them by score.
        std::int64_t rank = top_;
        if (top) {
            Statement above(db_, "SELECT COUNT(*) FROM scores WHERE game = ? AND league = ? AND score > ?");
            above.bind(game).bind(league).bind(score).step();
            // Counts only strictly better scores, so places start at 0 and equal scores share one.
            rank = above.integer(0);
        }
        Statement insert(
            db_,
            "INSERT INTO replays (player_id, game, stream, score, league, received_ms, priority, "
            "board_rank) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (player_id, game) DO NOTHING");
        insert.bind(playerId)
            .bind(game)
            .blob(stream)
            .bind(score)
            .bind(league)
            .bind(nowMs)
            .bind(top ? 0 : 2)
            .bind(rank);
        insert.step();
        // A row that already exists leaves the change count at 0 and keeps its first stream. That
        // includes a row made by markMissing(), so a replay arriving after it is a Duplicate.
        return sqlite3_changes(db_) == 1 ? ReplayPut::Kept : ReplayPut::Duplicate;
    }

    std::optional<ClaimedReplay> claim(std::int64_t nowMs, std::int64_t leaseMs) override {
        std::lock_guard lock(mutex_);
        // The write lock is taken before the queue is read, so another process on the same file
        // cannot pick the same row between the SELECT and the lease.
        Transaction t(*this);
        // The queue's index order: priority, newest game, place on its board, score.
        Statement next(db_, R"SQL(
SELECT r.player_id, r.game, r.stream, p.name, s.score, s.gems, s.league, p.total_score, p.games, p.created_ms
FROM replays r
JOIN scores s ON s.player_id = r.player_id AND s.game = r.game
JOIN players p ON p.id = r.player_id
WHERE r.outcome = '' AND r.lease_until_ms <= ?
ORDER BY r.priority, r.game DESC, r.board_rank, r.score DESC
LIMIT 1)SQL");
        std::optional<ClaimedReplay> c;
        // A lease that has run out makes the row available again, so a replay is not lost with the
        // worker that took it. With nowMs 1000 and leaseMs 500 it can be claimed again from 1500
        // on. The joins pass over a replay whose score or player row is gone.
        if (next.bind(nowMs).step()) {
            c = ClaimedReplay{next.integer(0),
                              next.integer(1),
                              next.bytes(2),
                              next.bytes(3),
                              next.integer(4),
                              next.integer(5),
                              static_cast<int>(next.integer(6)),
                              next.integer(7),
                              next.integer(8),
                              next.integer(9)};
            Statement lease(
                db_,
                "UPDATE replays SET lease_until_ms = ?, claimed_ms = ? WHERE player_id = ? AND game = ?");
            // claimed_ms is kept apart from the lease because figures() reports the latest claim
            // from it.
            lease.bind(nowMs + leaseMs).bind(nowMs).bind(c->playerId).bind(c->game).step();
        }
        t.commit();
        return c;
    }

    bool setOutcome(std::int64_t playerId, std::int64_t game, std::string_view outcome,
                    std::string_view detail, std::int64_t cpuMicros, std::int64_t nowMs) override {
        // The first outcome recorded stands: an unknown or already decided replay returns false
        // and changes nothing. The lease is not checked, so a worker that overran it can still
        // record a result if no other did so first.
        std::lock_guard lock(mutex_);
        Transaction t(*this);
        // A verified stream is not needed again; a mismatch keeps its evidence.
        Statement set(
            db_,
            "UPDATE replays SET outcome = ?, detail = ?, cpu_us = ?, decided_ms = ?, lease_until_ms = 0, "
            "stream = CASE WHEN ? = 'verified' THEN x'' ELSE stream END "
            "WHERE player_id = ? AND game = ? AND outcome = ''");
        // The outcome is bound twice, once for the column and once for the CASE that decides
        // whether the stream is emptied.
        set.text(outcome)
            .text(detail)
            .bind(cpuMicros)
            .bind(nowMs)
            .text(outcome)
            .bind(playerId)
            .bind(game)
            .step();
        // The change count has to be read before count() runs, whose own insert would replace it.
        if (sqlite3_changes(db_) != 1) {
            t.commit();
            return false;
        }
        count(outcome, 1, cpuMicros, nowMs);
        if (outcome == OUTCOME_VERIFIED) {
            // An equal score keeps the earlier post's time, so a tie goes to whoever reached it first.
            Statement best(db_, R"SQL(
INSERT INTO verified_best (player_id, best_score, best_gems, achieved_ms)
SELECT player_id, score, gems, posted_ms FROM scores WHERE player_id = ? AND game = ?
ON CONFLICT (player_id) DO UPDATE SET
  achieved_ms = CASE WHEN excluded.best_score > best_score
                       OR (excluded.best_score = best_score AND excluded.achieved_ms < achieved_ms)
                     THEN excluded.achieved_ms ELSE achieved_ms END,
  best_score = max(best_score, excluded.best_score),
  best_gems = max(best_gems, excluded.best_gems))SQL");
            // The assignments all see the row as it was before the update, so achieved_ms is
            // compared with the old best score. From 500 at time 10, a 500 posted at 7 moves the
            // time to 7, a 600 at 20 gives 600 and 20, and a 400 changes neither. Gems keep their
            // own maximum, which may come from another game.
            best.bind(playerId).bind(game).step();
        }
        t.commit();
        return true;
    }

    std::int64_t markMissing(std::int64_t fromGame, std::int64_t toGame, std::int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        Transaction t(*this);
        Statement mark(db_, R"SQL(
INSERT INTO replays (player_id, game, stream, score, league, received_ms, outcome, decided_ms)
SELECT s.player_id, s.game, x'', s.score, s.league, ?, 'no replay', ? FROM scores s
WHERE s.game BETWEEN ? AND ?
  AND NOT EXISTS (SELECT 1 FROM replays r WHERE r.player_id = s.player_id AND r.game = s.game))SQL");
        // Both ends of the game range are included. The two times are the same because these rows
        // are received and decided at once; they never wait in the queue.
        mark.bind(nowMs).bind(nowMs).bind(fromGame).bind(toGame).step();
        const std::int64_t marked = sqlite3_changes(db_);
        // With nothing marked, the totals and their last time stay untouched, so repeating a range
        // has no effect on them.
        if (marked > 0) count(OUTCOME_NO_REPLAY, marked, 0, nowMs);
        t.commit();
        return marked;
    }

    ShedResult shed(const ShedPolicy& policy, std::int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        // The steps build on each other: stale rows leave first, then the top is cut again, and
        // only then is the rest planned, so that demoted entries are part of the plan. One
        // transaction makes the whole pass take effect together.
        Transaction t(*this);
        ShedResult result;
        Statement stale(db_,
                        "UPDATE replays SET outcome = 'skipped', detail = 'waited too long', decided_ms = ? "
                        "WHERE outcome = '' AND game < ? AND lease_until_ms <= ?");
        // A row under a running lease is left alone even if its game is too old, since a worker
        // may be busy with it.
        stale.bind(nowMs).bind(policy.oldestGame).bind(nowMs).step();
        result.skipped += sqlite3_changes(db_);
        // Top entries that better scores pushed below the top join the rest; the others get
        // their place anew.
        Statement demote(db_, R"SQL(
UPDATE replays SET priority = 2, board_rank = ?
WHERE outcome = '' AND priority = 0 AND score < (
  SELECT o.score FROM scores o WHERE o.game = replays.game AND o.league = replays.league
  ORDER BY o.score DESC LIMIT 1 OFFSET ?))SQL");
        // The same cut as in put(): offset top_ - 1, and a tie with that score stays in the top.
        // With fewer than top_ scores the subquery is NULL, the comparison is not true and nothing
        // is demoted.
        demote.bind(top_).bind(top_ - 1).step();
        Statement rerank(db_, R"SQL(
UPDATE replays SET board_rank = (
  SELECT COUNT(*) FROM scores o WHERE o.game = replays.game AND o.league = replays.league AND o.score > replays.score)
WHERE outcome = '' AND priority = 0)SQL");
        // Runs after the demotion, so demoted rows keep top_ as their rank and only the remaining
        // top entries are counted again.
        rerank.step();

        std::vector<WaitingReplay> queue;
        Statement waiting(
            db_,
            "SELECT player_id, game, priority, lease_until_ms > ? FROM replays "
            "WHERE outcome = '' AND priority > 0 ORDER BY priority, game DESC, board_rank, score DESC");
        waiting.bind(nowMs);
        // Rows arrive in the order claim() would take them, top entries excluded. The two flags
        // tell whether a row is already in the sample and whether its lease is still running.
        while (waiting.step())
            queue.push_back(
                {waiting.integer(0), waiting.integer(1), waiting.integer(2) == 1, waiting.integer(3) != 0});
        const ShedPlan plan = planShed(queue, policy, random_);
        // The updates go by key without checking the outcome again; the write lock held since the
        // start keeps the rows as they were read.
        for (const WaitingReplay& r : plan.toSample) {
            Statement sample(db_, "UPDATE replays SET priority = 1 WHERE player_id = ? AND game = ?");
            sample.bind(r.playerId).bind(r.game).step();
        }
        for (const WaitingReplay& r : plan.toSkip) {
            Statement skip(
                db_,
                "UPDATE replays SET outcome = 'skipped', detail = 'over the queue bound', decided_ms = ? "
                "WHERE player_id = ? AND game = ?");
            skip.bind(nowMs).bind(r.playerId).bind(r.game).step();
        }
        result.sampled = static_cast<std::int64_t>(plan.toSample.size());
        result.skipped += static_cast<std::int64_t>(plan.toSkip.size());
        // Stale rows and those over the bound are counted together, since both end with the same
        // outcome.
        if (result.skipped > 0) count(OUTCOME_SKIPPED, result.skipped, 0, nowMs);
        t.commit();
        return result;
    }

    std::vector<std::string> mismatchedNames(std::int64_t game) override {
        std::lock_guard lock(mutex_);
        Statement names(db_,
                        "SELECT p.name FROM replays r JOIN players p ON p.id = r.player_id "
                        "WHERE r.game = ? AND r.outcome = 'mismatch'");
        names.bind(game);
        std::vector<std::string> out;
        while (names.step()) out.push_back(names.bytes(0));
        return out;
    }

    std::string outcome(std::int64_t playerId, std::int64_t game) override {
        std::lock_guard lock(mutex_);
        Statement get(db_, "SELECT outcome FROM replays WHERE player_id = ? AND game = ?");
        return get.bind(playerId).bind(game).step() ? get.bytes(0) : std::string();
    }

    ReplayFigures figures() override {
        std::lock_guard lock(mutex_);
        ReplayFigures f;
        // An aggregate without GROUP BY yields one row even for an empty queue, so the step needs
        // no check. SUM, MIN and MAX are NULL then, which COALESCE turns into 0. Leased rows still
        // count as waiting.
        Statement queue(db_,
                        "SELECT COUNT(*), COALESCE(SUM(priority = 0), 0), COALESCE(MIN(received_ms), 0), "
                        "COALESCE(MAX(claimed_ms), 0) FROM replays WHERE outcome = ''");
        queue.step();
        f.waiting = queue.integer(0);
        f.waitingTop = queue.integer(1);
        f.oldestWaitingMs = queue.integer(2);
        f.lastClaimMs = queue.integer(3);
        // Read from the running totals instead of the replays, summing the shards of each outcome.
        Statement totals(
            db_,
            "SELECT outcome, SUM(replays), SUM(cpu_us), MAX(last_ms) FROM verify_totals GROUP BY outcome");
        while (totals.step())
            addTotals(f, totals.bytes(0), totals.integer(1), totals.integer(2), totals.integer(3));
        return f;
    }

    std::vector<AllTimeRow> verifiedBoard(int limit) override {
        std::lock_guard lock(mutex_);
        // Ties go to the earlier time, then to the lower player id. verifiedRank() spells out the
        // same order, so the two must change together or ranks will disagree with the board.
        Statement board(db_,
                        "SELECT p.name, p.country, v.best_score FROM verified_best v JOIN players p ON p.id "
                        "= v.player_id "
                        "ORDER BY v.best_score DESC, v.achieved_ms ASC, v.player_id ASC LIMIT ?");
        board.bind(limit);
        std::vector<AllTimeRow> rows;
        while (board.step()) rows.push_back(AllTimeRow{board.bytes(0), board.bytes(1), board.integer(2)});
        return rows;
    }

    std::optional<AllTimeRank> verifiedRank(std::int64_t playerId) override {
        std::lock_guard lock(mutex_);
        // Those ahead in the board's order, plus one.
        Statement rank(db_, R"SQL(
SELECT v.best_score, 1 + (SELECT COUNT(*) FROM verified_best b WHERE b.best_score > v.best_score OR
  (b.best_score = v.best_score AND (b.achieved_ms < v.achieved_ms OR
  (b.achieved_ms = v.achieved_ms AND b.player_id < v.player_id))))
FROM verified_best v WHERE v.player_id = ?)SQL");
        // With 900, 800 at time 5 and 800 at time 9, the last has two ahead and gets rank 3. A
        // player without a verified score has no rank.
        if (!rank.bind(playerId).step()) return std::nullopt;
        return AllTimeRank{rank.integer(1), rank.integer(0)};
    }

    VerifiedFigures verifiedFigures(std::int64_t playerId, int recent) override {
        std::lock_guard lock(mutex_);
        VerifiedFigures f;
        Statement best(db_, "SELECT best_score, best_gems FROM verified_best WHERE player_id = ?");
        if (best.bind(playerId).step()) {
            f.bestScore = best.integer(0);
            f.bestGems = best.integer(1);
        }
        Statement scores(db_,
                         "SELECT score FROM replays WHERE player_id = ? AND outcome = 'verified' "
                         "ORDER BY game DESC LIMIT ?");
        // SQLite takes a negative LIMIT as no limit, so a negative count is raised to 0.
        scores.bind(playerId).bind(std::max(recent, 0));
        while (scores.step()) f.recentScores.push_back(scores.integer(0));
        // The query must read newest first to keep the latest games; turning the list round then
        // gives oldest to newest.
        std::reverse(f.recentScores.begin(), f.recentScores.end());
        return f;
    }

private:
    // BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
    class Transaction {
    public:
        // IMMEDIATE takes the write lock at once, where the busy time-out applies. A transaction
        // that began by reading could fail when it later tried to write.
        explicit Transaction(SqliteReplayStore& s) : s_(s) { s_.exec("BEGIN IMMEDIATE"); }
        ~Transaction() {
            // Called directly and not through exec(), which throws, because a destructor may be
            // running during another exception.
            if (!done_) sqlite3_exec(s_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit() {
            s_.exec("COMMIT");
            // Set only after COMMIT has succeeded; if that throws, the destructor still rolls
            // back.
            done_ = true;
        }

    private:
        SqliteReplayStore& s_;
        bool done_ = false;
    };

    // One writer at a time on SQLite: one shard will do.
    void count(std::string_view outcome, std::int64_t replays, std::int64_t cpuMicros, std::int64_t nowMs) {
        Statement add(
            db_,
            "INSERT INTO verify_totals (outcome, shard, replays, cpu_us, last_ms) VALUES (?, 0, ?, ?, ?) "
            "ON CONFLICT (outcome, shard) DO UPDATE SET replays = replays + excluded.replays, "
            "cpu_us = cpu_us + excluded.cpu_us, last_ms = max(last_ms, excluded.last_ms)");
        // Call it inside the transaction that decides the rows, so that totals and rows cannot
        // drift apart. The first use of an outcome creates its row, later ones add to it, and
        // last_ms never moves back.
        add.text(outcome).bind(replays).bind(cpuMicros).bind(nowMs).step();
    }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before being freed.
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw StorageError(std::string("sqlite replays: ") + msg);
        }
    }

    const int top_;
    std::mutex mutex_;
    // Used only by shed(), under mutex_; the generator is not safe to share between threads
    // without it.
    std::mt19937_64 random_{std::random_device{}()};
    sqlite3* db_ = nullptr;
};

}  // namespace

// The tables must already exist, so open the storage on this path, with its migrations, before
// using the store.
std::unique_ptr<ReplayStore> openSqliteReplayStore(const std::string& path, int topEntries) {
    return std::make_unique<SqliteReplayStore>(path, topEntries);
}

}  // namespace lustrax::server
