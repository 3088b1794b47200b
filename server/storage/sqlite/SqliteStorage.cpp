// SQLite storage: one file in WAL mode. Writes go through one connection under a mutex (SQLite
// has one writer at a time anyway, and queuing in-process beats spinning on SQLITE_BUSY); reads
// use a small pool of their own connections so they never wait for a write. Other processes on
// the same file (a second instance) are handled by the busy time-out.
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/storage/Storage.h"

namespace lustrax::server {
namespace {

// Each step of the schema, applied in order; PRAGMA user_version records how many ran.
const char* const MIGRATIONS[] = {
    R"SQL(
CREATE TABLE players (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  tagline TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  image_url TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  games INTEGER NOT NULL DEFAULT 0,
  total_score INTEGER NOT NULL DEFAULT 0,
  total_gems INTEGER NOT NULL DEFAULT 0,
  best_score INTEGER NOT NULL DEFAULT 0,
  best_gems INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE client_keys (
  key_hash TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  created_ms INTEGER NOT NULL
);
CREATE INDEX client_keys_by_player ON client_keys(player_id, created_ms);
CREATE TABLE scores (
  player_id INTEGER NOT NULL REFERENCES players(id),
  game INTEGER NOT NULL,
  score INTEGER NOT NULL,
  gems INTEGER NOT NULL,
  league INTEGER NOT NULL,
  posted_ms INTEGER NOT NULL,
  PRIMARY KEY (player_id, game)
);
CREATE INDEX scores_by_result ON scores(game, league, score DESC, posted_ms);
CREATE TABLE lists (
  kind INTEGER NOT NULL,
  owner_id INTEGER NOT NULL REFERENCES players(id),
  other_id INTEGER NOT NULL REFERENCES players(id),
  PRIMARY KEY (kind, owner_id, other_id)
);
CREATE TABLE reports (
  reporter_id INTEGER NOT NULL REFERENCES players(id),
  target_id INTEGER NOT NULL REFERENCES players(id),
  kind TEXT NOT NULL,
  reported TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  PRIMARY KEY (reporter_id, target_id, kind)
);
)SQL",
    // The all-time board: each player's best submitted score and when it was first reached.
    R"SQL(
CREATE TABLE all_time (
  player_id INTEGER PRIMARY KEY REFERENCES players(id),
  best_score INTEGER NOT NULL,
  achieved_ms INTEGER NOT NULL
);
CREATE INDEX all_time_by_rank ON all_time(best_score DESC, achieved_ms, player_id);
)SQL",
    // The desktop sign-in's renewal tokens: one per player, only the hash.
    R"SQL(
CREATE TABLE renewals (
  player_id INTEGER PRIMARY KEY REFERENCES players(id),
  token_hash TEXT NOT NULL UNIQUE,
  created_ms INTEGER NOT NULL
);
)SQL",
    // Names compared after Unicode case folding, and look-alikes: the keys are computed by
    // rekeyNames() right after this step.
    R"SQL(
ALTER TABLE players ADD COLUMN name_skeleton TEXT;
CREATE INDEX players_by_name ON players(name);
)SQL",
    // The replays of posted scores, as the replay store first made the table by itself.
    R"SQL(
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
)SQL",
    // The queue's order (claimed in the order of its index: the top of every league, a sample of
    // what did not fit, the rest), each player's best verified score, and the outcomes counted as
    // they are recorded; the replays kept so far get their score and league from their posts.
    R"SQL(
ALTER TABLE replays ADD COLUMN score INTEGER NOT NULL DEFAULT 0;
ALTER TABLE replays ADD COLUMN league INTEGER NOT NULL DEFAULT 0;
ALTER TABLE replays ADD COLUMN priority INTEGER NOT NULL DEFAULT 2;
ALTER TABLE replays ADD COLUMN board_rank INTEGER NOT NULL DEFAULT 0;
ALTER TABLE replays ADD COLUMN claimed_ms INTEGER NOT NULL DEFAULT 0;
UPDATE replays SET
  score = (SELECT s.score FROM scores s WHERE s.player_id = replays.player_id AND s.game = replays.game),
  league = (SELECT s.league FROM scores s WHERE s.player_id = replays.player_id AND s.game = replays.game)
WHERE EXISTS (SELECT 1 FROM scores s WHERE s.player_id = replays.player_id AND s.game = replays.game);
DROP INDEX IF EXISTS replays_waiting;
CREATE INDEX replays_queue ON replays(priority, game DESC, board_rank, score DESC) WHERE outcome = '';
CREATE INDEX replays_by_game ON replays(game, outcome);
CREATE TABLE verified_best (
  player_id INTEGER PRIMARY KEY REFERENCES players(id),
  best_score INTEGER NOT NULL,
  best_gems INTEGER NOT NULL,
  achieved_ms INTEGER NOT NULL
);
CREATE INDEX verified_best_by_rank ON verified_best(best_score DESC, achieved_ms, player_id);
INSERT INTO verified_best (player_id, best_score, best_gems, achieved_ms)
SELECT v.player_id, v.best, v.gems,
  (SELECT MIN(s.posted_ms) FROM replays r JOIN scores s ON s.player_id = r.player_id AND s.game = r.game
   WHERE r.player_id = v.player_id AND r.outcome = 'verified' AND s.score = v.best)
FROM (SELECT r.player_id, MAX(s.score) AS best, MAX(s.gems) AS gems FROM replays r
      JOIN scores s ON s.player_id = r.player_id AND s.game = r.game
      WHERE r.outcome = 'verified' GROUP BY r.player_id) v;
CREATE TABLE verify_totals (
  outcome TEXT NOT NULL,
  shard INTEGER NOT NULL,
  replays INTEGER NOT NULL,
  cpu_us INTEGER NOT NULL,
  last_ms INTEGER NOT NULL,
  PRIMARY KEY (outcome, shard)
);
INSERT INTO verify_totals (outcome, shard, replays, cpu_us, last_ms)
SELECT outcome, 0, COUNT(*), SUM(cpu_us), MAX(decided_ms) FROM replays WHERE outcome <> '' GROUP BY outcome;
UPDATE replays SET stream = x'' WHERE outcome = 'verified';
)SQL",
    // Client keys and scores stored in their keys' order, without a rowid tree beside them: a key
    // is one descent instead of its index's and the table's, and a player's newest scores are one
    // range of a leaf or two instead of a table look-up each. `added` keeps the order keys were
    // added in (their rowid did), which breaks ties of created_ms. A key that is NULL (the old
    // table let one in, and no query can ever find it) is left behind.
    R"SQL(
CREATE TABLE client_keys_ordered (
  key_hash TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  created_ms INTEGER NOT NULL,
  added INTEGER NOT NULL
) WITHOUT ROWID;
INSERT INTO client_keys_ordered (key_hash, player_id, created_ms, added)
SELECT key_hash, player_id, created_ms, rowid FROM client_keys WHERE key_hash IS NOT NULL ORDER BY key_hash;
DROP TABLE client_keys;
ALTER TABLE client_keys_ordered RENAME TO client_keys;
CREATE INDEX client_keys_by_player ON client_keys(player_id, created_ms, added);
CREATE TABLE scores_ordered (
  player_id INTEGER NOT NULL REFERENCES players(id),
  game INTEGER NOT NULL,
  score INTEGER NOT NULL,
  gems INTEGER NOT NULL,
  league INTEGER NOT NULL,
  posted_ms INTEGER NOT NULL,
  PRIMARY KEY (player_id, game)
) WITHOUT ROWID;
INSERT INTO scores_ordered (player_id, game, score, gems, league, posted_ms)
SELECT player_id, game, score, gems, league, posted_ms FROM scores ORDER BY player_id, game;
DROP TABLE scores;
ALTER TABLE scores_ordered RENAME TO scores;
CREATE INDEX scores_by_result ON scores(game, league, score DESC, posted_ms);
)SQL",
};
const int REKEY_STEP = 3;

const int READERS = 4;

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StorageError("sqlite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A prepared statement bound and stepped once; reset when it goes out of scope so the cached
// statement can be used again.
class Query {
public:
    Query(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Query() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(std::int64_t v) {
        check(sqlite3_bind_int64(stmt_, ++index_, v));
        return *this;
    }
    Query& bind(int v) { return bind(static_cast<std::int64_t>(v)); }
    Query& bind(std::string_view v) {
        // An empty view may have no characters at all; SQLite would store that as NULL.
        check(sqlite3_bind_text(stmt_, ++index_, v.data() ? v.data() : "", static_cast<int>(v.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Query& bind(const std::string& v) { return bind(std::string_view(v)); }

    // true while a row is available.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, std::string("step \"") + sqlite3_sql(stmt_) + "\"");
    }
    // Runs a statement that may hit a uniqueness constraint; false when it did.
    bool execUnique() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) return true;
        // Extended result codes are on, so step returns the constraint's own code.
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) return false;
        fail(db_, std::string("step \"") + sqlite3_sql(stmt_) + "\"");
    }
    void exec() {
        while (step()) {}
    }

    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, col))
                 : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, "bind");
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    int index_ = 0;
};

class Connection {
public:
    Connection(const std::string& path, bool writer) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("sqlite: cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_extended_result_codes(db_, 1);
        if (writer) {
            execScript("PRAGMA journal_mode=WAL");
            // FULL: a committed score survives a power cut too, not only a process crash.
            execScript("PRAGMA synchronous=FULL");
        }
        execScript("PRAGMA foreign_keys=ON");
        // Readers take pages through a mapping of the file, without a read call and a copy each,
        // and keep more of them. Not the writer: a page it changes would be copied out of the
        // mapping first, and score batches measured slower with it.
        if (!writer) {
            execScript("PRAGMA mmap_size=1073741824");
            execScript("PRAGMA cache_size=-16384");
        }
    }
    ~Connection() {
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Query query(const char* sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
                fail(db_, std::string("prepare \"") + sql + "\"");
            }
            it = cache_.emplace(sql, stmt).first;
        }
        return Query(db_, it->second);
    }

    void execScript(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw StorageError(std::string("sqlite: ") + msg);
        }
    }

    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;  // keyed by the literal's address
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.execScript("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) sqlite3_exec(c_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        c_.execScript("COMMIT");
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

// BEGIN ... COMMIT around reads that must agree, prepared once per connection like the queries.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& c) : c_(c) { c_.query("BEGIN").exec(); }
    ~ReadTransaction() {
        try {
            c_.query("COMMIT").exec();
        } catch (const StorageError&) {
            sqlite3_exec(c_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& c_;
};

const char* const PLAYER_COLUMNS = "id, name, email, tagline, country, image_url, created_ms";

Player readPlayer(const Query& q) {
    Player p;
    p.id = q.integer(0);
    p.name = q.text(1);
    p.email = q.text(2);
    p.tagline = q.text(3);
    p.country = q.text(4);
    p.imageUrl = q.text(5);
    p.createdMs = q.integer(6);
    return p;
}

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path) : writer_(path, true) {
        // In place of SQLite's own automatic checkpoint, which would run inside the commit of a
        // score batch and hold its replies back: that one runs once the replies are out.
        sqlite3_wal_hook(writer_.handle(), &SqliteStorage::walCommitted, this);
        migrate();
        for (int i = 0; i < READERS; ++i) readers_.push_back(std::make_unique<Connection>(path, false));
        for (auto& r : readers_) free_.push_back(r.get());
    }

    int schemaVersion() override {
        std::lock_guard lock(writeMutex_);
        Query q = writer_.query("PRAGMA user_version");
        return q.step() ? static_cast<int>(q.integer(0)) : 0;
    }

    std::optional<Player> createPlayer(const NewPlayer& np) override {
        std::lock_guard lock(writeMutex_);
        Query q = writer_.query(
            "INSERT INTO players (name, name_key, name_skeleton, email, password_hash, country, created_ms) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        q.bind(np.name)
            .bind(nameKey(np.name))
            .bind(nameSkeleton(np.name))
            .bind(np.email)
            .bind(np.passwordHash)
            .bind(np.country)
            .bind(np.createdMs);
        if (!q.execUnique()) return std::nullopt;
        Player p;
        p.id = sqlite3_last_insert_rowid(writer_.handle());
        p.name = np.name;
        p.email = np.email;
        p.country = np.country;
        p.createdMs = np.createdMs;
        return p;
    }

    std::optional<Player> findPlayerByName(std::string_view name) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT id, name, email, tagline, country, image_url, created_ms FROM players "
            "WHERE name = ?1 OR name_key = ?2 ORDER BY name = ?1 DESC LIMIT 1");
        q.bind(name).bind(nameKey(name));
        if (!q.step()) return std::nullopt;
        return readPlayer(q);
    }

    std::optional<Player> findPlayerById(std::int64_t id) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT id, name, email, tagline, country, image_url, created_ms FROM players WHERE id = ?");
        q.bind(id);
        if (!q.step()) return std::nullopt;
        return readPlayer(q);
    }

    std::optional<Account> findAccountByName(std::string_view name) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT id, name, email, tagline, country, image_url, created_ms, password_hash FROM players "
            "WHERE name = ?1 OR name_key = ?2 ORDER BY name = ?1 DESC LIMIT 1");
        q.bind(name).bind(nameKey(name));
        if (!q.step()) return std::nullopt;
        return Account{readPlayer(q), q.text(7)};
    }

    void setTagline(std::int64_t id, std::string_view v) override {
        update("UPDATE players SET tagline = ? WHERE id = ?", v, id);
    }
    void setImageUrl(std::int64_t id, std::string_view v) override {
        update("UPDATE players SET image_url = ? WHERE id = ?", v, id);
    }
    void setCountry(std::int64_t id, std::string_view v) override {
        update("UPDATE players SET country = ? WHERE id = ?", v, id);
    }

    void addKeyHash(std::int64_t playerId, std::string_view keyHash, std::int64_t nowMs,
                    int keepNewest) override {
        std::lock_guard lock(writeMutex_);
        Transaction t(writer_);
        {
            Query q = writer_.query(
                "INSERT INTO client_keys (key_hash, player_id, created_ms, added) VALUES (?1, ?2, ?3, "
                "(SELECT COALESCE(MAX(added), 0) + 1 FROM client_keys WHERE player_id = ?2))");
            q.bind(keyHash).bind(playerId).bind(nowMs).exec();
        }
        {
            Query q = writer_.query(
                "DELETE FROM client_keys WHERE player_id = ? AND key_hash NOT IN "
                "(SELECT key_hash FROM client_keys WHERE player_id = ? ORDER BY created_ms DESC, added DESC "
                "LIMIT ?)");
            q.bind(playerId).bind(playerId).bind(keepNewest).exec();
        }
        t.commit();
    }

    std::optional<Player> findPlayerByKeyHash(std::string_view keyHash) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT p.id, p.name, p.email, p.tagline, p.country, p.image_url, p.created_ms "
            "FROM client_keys k JOIN players p ON p.id = k.player_id WHERE k.key_hash = ?");
        q.bind(keyHash);
        if (!q.step()) return std::nullopt;
        return readPlayer(q);
    }

    std::vector<std::optional<KeyedPlayer>> findPlayersAndStatsByKeyHashes(
        std::span<const std::string_view> keyHashes, int recent) override {
        std::vector<std::optional<KeyedPlayer>> out(keyHashes.size());
        if (keyHashes.empty()) return out;
        // A key asked for twice in one batch (one player's requests side by side) is read once.
        std::unordered_map<std::string_view, std::size_t> first;
        if (keyHashes.size() > 1) first.reserve(keyHashes.size());
        Reader r(*this);
        // One transaction for the batch: its locks and its snapshot are taken once.
        ReadTransaction t(*r);
        for (std::size_t i = 0; i < keyHashes.size(); ++i) {
            if (keyHashes.size() > 1) {
                auto [it, fresh] = first.emplace(keyHashes[i], i);
                if (!fresh) {
                    out[i] = out[it->second];
                    continue;
                }
            }
            {
                Query q = r->query(
                    "SELECT p.id, p.name, p.email, p.tagline, p.country, p.image_url, p.created_ms, p.games, "
                    "p.total_score, p.total_gems, p.best_score, p.best_gems "
                    "FROM client_keys k JOIN players p ON p.id = k.player_id WHERE k.key_hash = ?");
                q.bind(keyHashes[i]);
                if (!q.step()) continue;
                KeyedPlayer& found = out[i].emplace();
                found.player = readPlayer(q);
                readTotals(q, 7, found.stats);
            }
            readRecent(*r, out[i]->player.id, recent, out[i]->stats);
        }
        return out;
    }

    void setRenewalHash(std::int64_t playerId, std::string_view tokenHash, std::int64_t nowMs) override {
        std::lock_guard lock(writeMutex_);
        Query q = writer_.query(
            "INSERT INTO renewals (player_id, token_hash, created_ms) VALUES (?, ?, ?) "
            "ON CONFLICT (player_id) DO UPDATE SET token_hash = excluded.token_hash, created_ms = "
            "excluded.created_ms");
        q.bind(playerId).bind(tokenHash).bind(nowMs).exec();
    }

    std::optional<Player> findPlayerByRenewalHash(std::string_view tokenHash) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT p.id, p.name, p.email, p.tagline, p.country, p.image_url, p.created_ms "
            "FROM renewals t JOIN players p ON p.id = t.player_id WHERE t.token_hash = ?");
        q.bind(tokenHash);
        if (!q.step()) return std::nullopt;
        return readPlayer(q);
    }

    bool dropRenewalHash(std::string_view tokenHash) override {
        std::lock_guard lock(writeMutex_);
        Query q = writer_.query("DELETE FROM renewals WHERE token_hash = ?");
        q.bind(tokenHash).exec();
        return sqlite3_changes(writer_.handle()) > 0;
    }

    std::vector<RecordResult> recordScores(const std::vector<ScoreEntry>& entries) override {
        std::vector<RecordResult> results;
        results.reserve(entries.size());
        std::lock_guard lock(writeMutex_);
        struct Scoring {
            bool& flag;
            explicit Scoring(bool& f) : flag(f) { flag = true; }
            ~Scoring() { flag = false; }
        } scoring(scoring_);
        Transaction t(writer_);
        for (const ScoreEntry& e : entries) {
            {
                Query q = writer_.query(
                    "INSERT INTO scores (player_id, game, score, gems, league, posted_ms) VALUES (?, ?, ?, "
                    "?, "
                    "?, ?)");
                q.bind(e.playerId).bind(e.game).bind(e.score).bind(e.gems).bind(e.league).bind(e.postedMs);
                if (!q.execUnique()) {
                    results.push_back(RecordResult::Duplicate);
                    continue;
                }
            }
            Query q = writer_.query(
                "UPDATE players SET games = games + 1, total_score = total_score + ?, total_gems = "
                "total_gems + ?, "
                "best_score = MAX(best_score, ?), best_gems = MAX(best_gems, ?) WHERE id = ?");
            q.bind(e.score).bind(e.gems).bind(e.score).bind(e.gems).bind(e.playerId).exec();
            results.push_back(RecordResult::Accepted);
        }
        t.commit();
        return results;
    }

    PlayerStats stats(std::int64_t playerId, int recent) override {
        Reader r(*this);
        // One read transaction so the totals and the history agree.
        ReadTransaction t(*r);
        PlayerStats s;
        {
            Query q = r->query(
                "SELECT games, total_score, total_gems, best_score, best_gems FROM players WHERE id = ?");
            q.bind(playerId);
            if (!q.step()) return s;
            readTotals(q, 0, s);
        }
        readRecent(*r, playerId, recent, s);
        return s;
    }

    // games, total_score, total_gems, best_score, best_gems from column `first` on.
    static void readTotals(const Query& q, int first, PlayerStats& s) {
        s.games = q.integer(first);
        s.totalScore = q.integer(first + 1);
        s.totalGems = q.integer(first + 2);
        s.bestScore = q.integer(first + 3);
        s.bestGems = q.integer(first + 4);
    }

    static void readRecent(Connection& c, std::int64_t playerId, int recent, PlayerStats& s) {
        Query q = c.query("SELECT score FROM scores WHERE player_id = ? ORDER BY game DESC LIMIT ?");
        q.bind(playerId).bind(recent);
        while (q.step()) s.recentScores.push_back(q.integer(0));
        std::reverse(s.recentScores.begin(), s.recentScores.end());
    }

    std::vector<ResultRow> results(std::int64_t game, int league, int limit) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT p.name, p.tagline, p.country, s.score, s.gems FROM scores s JOIN players p ON p.id = "
            "s.player_id "
            "WHERE s.game = ? AND s.league = ? ORDER BY s.score DESC, s.posted_ms ASC, p.id ASC LIMIT ?");
        q.bind(game).bind(league).bind(limit);
        std::vector<ResultRow> rows;
        while (q.step())
            rows.push_back(ResultRow{q.text(0), q.text(1), q.text(2), q.integer(3), q.integer(4)});
        return rows;
    }

    std::int64_t submitAllTimeScore(std::int64_t playerId, std::int64_t score, std::int64_t nowMs) override {
        std::lock_guard lock(writeMutex_);
        Transaction t(writer_);
        {
            // An equal score keeps the earlier time, so a tie goes to whoever reached it first.
            Query q = writer_.query(
                "INSERT INTO all_time (player_id, best_score, achieved_ms) VALUES (?, ?, ?) "
                "ON CONFLICT (player_id) DO UPDATE SET best_score = excluded.best_score, achieved_ms = "
                "excluded.achieved_ms "
                "WHERE excluded.best_score > all_time.best_score");
            q.bind(playerId).bind(score).bind(nowMs).exec();
        }
        std::int64_t best = score;
        {
            Query q = writer_.query("SELECT best_score FROM all_time WHERE player_id = ?");
            q.bind(playerId);
            if (q.step()) best = q.integer(0);
        }
        t.commit();
        return best;
    }

    std::vector<AllTimeRow> allTimeBoard(int limit) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT p.name, p.country, a.best_score FROM all_time a JOIN players p ON p.id = a.player_id "
            "ORDER BY a.best_score DESC, a.achieved_ms ASC, a.player_id ASC LIMIT ?");
        q.bind(limit);
        std::vector<AllTimeRow> rows;
        while (q.step()) rows.push_back(AllTimeRow{q.text(0), q.text(1), q.integer(2)});
        return rows;
    }

    std::optional<AllTimeRank> allTimeRank(std::int64_t playerId) override {
        Reader r(*this);
        // Those ahead in the board's order, plus one.
        Query q = r->query(
            "SELECT a.best_score, 1 + (SELECT COUNT(*) FROM all_time b WHERE b.best_score > a.best_score OR "
            "(b.best_score = a.best_score AND (b.achieved_ms < a.achieved_ms OR "
            "(b.achieved_ms = a.achieved_ms AND b.player_id < a.player_id)))) "
            "FROM all_time a WHERE a.player_id = ?");
        q.bind(playerId);
        if (!q.step()) return std::nullopt;
        return AllTimeRank{q.integer(1), q.integer(0)};
    }

    bool addToList(ListKind kind, std::int64_t owner, std::int64_t other) override {
        std::lock_guard lock(writeMutex_);
        Query q = writer_.query("INSERT INTO lists (kind, owner_id, other_id) VALUES (?, ?, ?)");
        q.bind(static_cast<int>(kind)).bind(owner).bind(other);
        return q.execUnique();
    }

    bool removeFromList(ListKind kind, std::int64_t owner, std::int64_t other) override {
        std::lock_guard lock(writeMutex_);
        Query q = writer_.query("DELETE FROM lists WHERE kind = ? AND owner_id = ? AND other_id = ?");
        q.bind(static_cast<int>(kind)).bind(owner).bind(other).exec();
        return sqlite3_changes(writer_.handle()) > 0;
    }

    bool inList(ListKind kind, std::int64_t owner, std::int64_t other) override {
        Reader r(*this);
        Query q = r->query("SELECT 1 FROM lists WHERE kind = ? AND owner_id = ? AND other_id = ?");
        q.bind(static_cast<int>(kind)).bind(owner).bind(other);
        return q.step();
    }

    std::vector<std::string> list(ListKind kind, std::int64_t owner) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT p.name FROM lists l JOIN players p ON p.id = l.other_id WHERE l.kind = ? AND l.owner_id "
            "= ? "
            "ORDER BY p.name_key");
        q.bind(static_cast<int>(kind)).bind(owner);
        std::vector<std::string> names;
        while (q.step()) names.push_back(q.text(0));
        return names;
    }

    bool addReport(const Report& rep) override {
        std::lock_guard lock(writeMutex_);
        Query q = writer_.query(
            "INSERT INTO reports (reporter_id, target_id, kind, reported, created_ms) VALUES (?, ?, ?, ?, "
            "?)");
        q.bind(rep.reporterId).bind(rep.targetId).bind(rep.kind).bind(rep.reported).bind(rep.createdMs);
        return q.execUnique();
    }

    std::vector<Report> reports(int limit) override {
        Reader r(*this);
        Query q = r->query(
            "SELECT reporter_id, target_id, kind, reported, created_ms FROM reports "
            "ORDER BY created_ms DESC, rowid DESC LIMIT ?");
        q.bind(limit);
        std::vector<Report> out;
        while (q.step())
            out.push_back(Report{q.integer(0), q.integer(1), q.text(2), q.text(3), q.integer(4)});
        return out;
    }

private:
    // Borrows a read connection for one call.
    class Reader {
    public:
        explicit Reader(SqliteStorage& s) : s_(s) {
            std::unique_lock lock(s_.poolMutex_);
            s_.poolFree_.wait(lock, [&] { return !s_.free_.empty(); });
            c_ = s_.free_.back();
            s_.free_.pop_back();
        }
        ~Reader() {
            {
                std::lock_guard lock(s_.poolMutex_);
                s_.free_.push_back(c_);
            }
            s_.poolFree_.notify_one();
        }
        Connection* operator->() { return c_; }
        Connection& operator*() { return *c_; }

    private:
        SqliteStorage& s_;
        Connection* c_;
    };

    void update(const char* sql, std::string_view v, std::int64_t id) {
        std::lock_guard lock(writeMutex_);
        writer_.query(sql).bind(v).bind(id).exec();
    }

    void migrate() {
        std::lock_guard lock(writeMutex_);
        Transaction t(writer_);
        int version = 0;
        {
            Query q = writer_.query("PRAGMA user_version");
            if (q.step()) version = static_cast<int>(q.integer(0));
        }
        const int target = static_cast<int>(std::size(MIGRATIONS));
        if (version > target) {
            throw StorageError("sqlite: the database has schema version " + std::to_string(version) +
                               ", newer than this server (" + std::to_string(target) + ")");
        }
        for (int v = version; v < target; ++v) {
            writer_.execScript(MIGRATIONS[v]);
            if (v == REKEY_STEP) rekeyNames();
        }
        if (version != target)
            writer_.execScript(("PRAGMA user_version = " + std::to_string(target)).c_str());
        t.commit();
    }

    // Every player's key and skeleton as Names.h computes them, the first to register keeping
    // the shared one; then look-alikes are unique too.
    void rekeyNames() {
        std::vector<NameToKey> players;
        {
            Query q = writer_.query("SELECT id, name FROM players ORDER BY id");
            while (q.step()) players.push_back({q.integer(0), q.text(1)});
        }
        std::vector<AssignedKeys> keys = assignNameKeys(players, clashes_);
        // Out of the way first, so that no row meets another's old key on its way.
        writer_.execScript("UPDATE players SET name_key = char(10) || id");
        for (const AssignedKeys& k : keys) {
            Query q = writer_.query("UPDATE players SET name_key = ?, name_skeleton = ? WHERE id = ?");
            q.bind(k.key).bind(k.skeleton).bind(k.id).exec();
        }
        writer_.execScript("CREATE UNIQUE INDEX players_by_skeleton ON players(name_skeleton)");
    }

    std::vector<NameClash> nameClashesFound() override {
        std::lock_guard lock(writeMutex_);
        return clashes_;
    }

    void afterScoreBatch() override {
        std::lock_guard lock(writeMutex_);
        if (checkpointDue_) checkpoint();
    }

    // After every commit of the writer's connection, with writeMutex_ held: the write-ahead log
    // is copied back into the database once it holds CHECKPOINT_PAGES pages, as SQLite would by
    // itself, but a score batch's commit leaves it to afterScoreBatch().
    static int walCommitted(void* self, sqlite3*, const char*, int pages) {
        auto* s = static_cast<SqliteStorage*>(self);
        if (pages < CHECKPOINT_PAGES) return SQLITE_OK;
        if (s->scoring_) {
            s->checkpointDue_ = true;
        } else {
            s->checkpoint();
        }
        return SQLITE_OK;
    }

    // Under writeMutex_. Passive: readers are never waited for; what they still use is copied
    // by a later one.
    void checkpoint() {
        checkpointDue_ = false;
        sqlite3_wal_checkpoint_v2(writer_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    static constexpr int CHECKPOINT_PAGES = 1000;  // SQLite's own default

    std::mutex writeMutex_;
    bool scoring_ = false;        // a score batch is being committed
    bool checkpointDue_ = false;  // its commit filled the log beyond CHECKPOINT_PAGES
    std::vector<NameClash> clashes_;
    Connection writer_;
    std::mutex poolMutex_;
    std::condition_variable poolFree_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::vector<Connection*> free_;
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::string& path) {
    return std::make_unique<SqliteStorage>(path);
}

}  // namespace lustrax::server
