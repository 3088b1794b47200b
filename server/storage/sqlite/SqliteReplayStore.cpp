// ReplayStore on SQLite: one connection behind a mutex (a replay is put once per game and player,
// and claimed once per verification, far from the scores' rate), in the scores' database file.
#include <sqlite3.h>

#include <mutex>

#include "server/storage/ReplayStore.h"

namespace lustrax::server {
namespace {

const char* const SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS replays (
  player_id INTEGER NOT NULL,
  game INTEGER NOT NULL,
  stream BLOB NOT NULL,
  received_ms INTEGER NOT NULL,
  outcome TEXT NOT NULL DEFAULT '',
  detail TEXT NOT NULL DEFAULT '',
  lease_until_ms INTEGER NOT NULL DEFAULT 0,
  cpu_us INTEGER NOT NULL DEFAULT 0,
  decided_ms INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (player_id, game)
);
CREATE INDEX IF NOT EXISTS replays_waiting ON replays(outcome, game);
)SQL";

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StorageError("sqlite replays: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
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
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, std::string("step ") + sqlite3_sql(stmt_));
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string bytes(int col) const {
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
    explicit SqliteReplayStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError("sqlite replays: cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        exec("PRAGMA synchronous=FULL");
        exec(SCHEMA);
    }
    ~SqliteReplayStore() override { sqlite3_close(db_); }

    ReplayPut put(std::int64_t playerId, std::int64_t game, std::string_view stream,
                  std::int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        Statement score(db_, "SELECT 1 FROM scores WHERE player_id = ? AND game = ?");
        if (!score.bind(playerId).bind(game).step()) return ReplayPut::NoScore;
        Statement insert(db_,
                         "INSERT INTO replays (player_id, game, stream, received_ms) VALUES (?, ?, ?, ?) "
                         "ON CONFLICT (player_id, game) DO NOTHING");
        insert.bind(playerId).bind(game).blob(stream).bind(nowMs).step();
        return sqlite3_changes(db_) == 1 ? ReplayPut::Kept : ReplayPut::Duplicate;
    }

    std::optional<ClaimedReplay> claim(std::int64_t nowMs, std::int64_t leaseMs) override {
        std::lock_guard lock(mutex_);
        exec("BEGIN IMMEDIATE");
        try {
            // Within the newest game with work, the best of every league first, then the second...
            Statement next(db_, R"SQL(
SELECT r.player_id, r.game, r.stream, p.name, s.score, s.gems, s.league, p.total_score, p.games, p.created_ms
FROM replays r
JOIN scores s ON s.player_id = r.player_id AND s.game = r.game
JOIN players p ON p.id = r.player_id
WHERE r.outcome = '' AND r.lease_until_ms <= ?
ORDER BY r.game DESC,
  (SELECT COUNT(*) FROM scores o WHERE o.game = s.game AND o.league = s.league AND o.score > s.score),
  s.league
LIMIT 1)SQL");
            std::optional<ClaimedReplay> c;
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
                Statement lease(db_,
                                "UPDATE replays SET lease_until_ms = ? WHERE player_id = ? AND game = ?");
                lease.bind(nowMs + leaseMs).bind(c->playerId).bind(c->game).step();
            }
            exec("COMMIT");
            return c;
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void setOutcome(std::int64_t playerId, std::int64_t game, std::string_view outcome,
                    std::string_view detail, std::int64_t cpuMicros, std::int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        Statement set(
            db_,
            "UPDATE replays SET outcome = ?, detail = ?, cpu_us = ?, decided_ms = ?, lease_until_ms = 0 "
            "WHERE player_id = ? AND game = ?");
        set.text(outcome).text(detail).bind(cpuMicros).bind(nowMs).bind(playerId).bind(game).step();
    }

    std::int64_t markMissing(std::int64_t fromGame, std::int64_t toGame, std::int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        Statement mark(db_, R"SQL(
INSERT INTO replays (player_id, game, stream, received_ms, outcome, decided_ms)
SELECT s.player_id, s.game, x'', ?, 'no replay', ? FROM scores s
WHERE s.game BETWEEN ? AND ?
  AND NOT EXISTS (SELECT 1 FROM replays r WHERE r.player_id = s.player_id AND r.game = s.game))SQL");
        mark.bind(nowMs).bind(nowMs).bind(fromGame).bind(toGame).step();
        return sqlite3_changes(db_);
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
        Statement all(db_, "SELECT outcome, COUNT(*), SUM(cpu_us) FROM replays GROUP BY outcome");
        ReplayFigures f;
        while (all.step()) {
            const std::string outcome = all.bytes(0);
            if (outcome.empty()) f.waiting = all.integer(1);
            if (outcome == OUTCOME_VERIFIED) f.verified = all.integer(1);
            if (outcome == OUTCOME_MISMATCH) f.mismatch = all.integer(1);
            if (outcome == OUTCOME_NO_REPLAY) f.noReplay = all.integer(1);
            f.replayMicros += all.integer(2);
        }
        return f;
    }

private:
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw StorageError(std::string("sqlite replays: ") + msg);
        }
    }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<ReplayStore> openSqliteReplayStore(const std::string& path) {
    return std::make_unique<SqliteReplayStore>(path);
}

std::unique_ptr<ReplayStore> openReplayStore(const std::string& db) {
    if (db.rfind("sqlite:", 0) == 0) return openSqliteReplayStore(db.substr(7));
    throw StorageError("replays are kept on SQLite only so far, not on \"" + db.substr(0, db.find(':')) +
                       "\"");
}

}  // namespace lustrax::server
