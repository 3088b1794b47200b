// PostgreSQL storage on libpq, for one or several server instances on one database. A small
// pool of connections (opened on demand, at most four per core and one more, as many as the
// server's I/O threads on PostgreSQL plus the score writer) serves the I/O threads; every
// statement is prepared once per connection and run with its values as parameters. Writes that
// must be atomic are single statements (a CTE) or one transaction, committed with
// synchronous_commit on, so a returned call is durable.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/storage/Storage.h"
#include "server/storage/postgres/PostgresConnection.h"

namespace lustrax::server {
namespace {

using pg::Args;
using pg::Lease;
using pg::Result;
using pg::Statement;
using pg::Transaction;

// Without a conflict target, ON CONFLICT covers every unique constraint of the table, so any clash
// gives no row instead of an error.
const Statement CREATE_PLAYER{
    "create_player",
    "INSERT INTO players (name, name_key, name_skeleton, email, password_hash, country, created_ms) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING RETURNING id"};
// True sorts after false, so DESC puts the exact name first. If one player matches by name and
// another only by key, the exact one is returned.
const Statement PLAYER_BY_NAME{"player_by_name",
                               "SELECT id, name, email, tagline, country, image_url, created_ms FROM players "
                               "WHERE name = $1 OR name_key = $2 ORDER BY name = $1 DESC LIMIT 1"};
const Statement PLAYER_BY_ID{
    "player_by_id",
    "SELECT id, name, email, tagline, country, image_url, created_ms FROM players WHERE id = $1"};
// The lookup of PLAYER_BY_NAME with the password hash added as column 7, behind the seven columns
// readPlayer() takes.
const Statement ACCOUNT_BY_NAME{
    "account_by_name",
    "SELECT id, name, email, tagline, country, image_url, created_ms, password_hash FROM players "
    "WHERE name = $1 OR name_key = $2 ORDER BY name = $1 DESC LIMIT 1"};
const Statement SET_TAGLINE{"set_tagline", "UPDATE players SET tagline = $1 WHERE id = $2"};
const Statement SET_IMAGE{"set_image", "UPDATE players SET image_url = $1 WHERE id = $2"};
const Statement SET_COUNTRY{"set_country", "UPDATE players SET country = $1 WHERE id = $2"};
const Statement ADD_KEY{"add_key",
                        "INSERT INTO client_keys (key_hash, player_id, created_ms) VALUES ($1, $2, $3)"};
// Keeps the newest $2 keys of the player. seq decides between keys of the same millisecond: of
// keys created at 10, 20, 20 and 30 with $2 = 2, the one at 30 and the later of the two at 20
// remain.
const Statement TRIM_KEYS{
    "trim_keys",
    "DELETE FROM client_keys WHERE player_id = $1 AND seq NOT IN "
    "(SELECT seq FROM client_keys WHERE player_id = $1 ORDER BY created_ms DESC, seq DESC LIMIT $2)"};
const Statement PLAYER_BY_KEY{
    "player_by_key",
    "SELECT p.id, p.name, p.email, p.tagline, p.country, p.image_url, p.created_ms "
    "FROM client_keys k JOIN players p ON p.id = k.player_id WHERE k.key_hash = $1"};
// The player, the totals and the history in one statement: one snapshot, one round trip.
const Statement PLAYER_AND_STATS_BY_KEY{
    "player_and_stats_by_key",
    "SELECT p.id, p.name, p.email, p.tagline, p.country, p.image_url, p.created_ms, p.games, p.total_score, "
    "p.total_gems, p.best_score, p.best_gems, "
    "ARRAY(SELECT score FROM scores WHERE player_id = p.id ORDER BY game DESC LIMIT $2) "
    "FROM client_keys k JOIN players p ON p.id = k.player_id WHERE k.key_hash = $1"};
// The same for a batch of keys in one round trip; the key closes each row, to match it back.
const Statement PLAYERS_AND_STATS_BY_KEYS{
    "players_and_stats_by_keys",
    "SELECT p.id, p.name, p.email, p.tagline, p.country, p.image_url, p.created_ms, p.games, p.total_score, "
    "p.total_gems, p.best_score, p.best_gems, "
    "ARRAY(SELECT score FROM scores WHERE player_id = p.id ORDER BY game DESC LIMIT $2), k.key_hash "
    "FROM client_keys k JOIN players p ON p.id = k.player_id WHERE k.key_hash = ANY($1::text[])"};
// A player has one renewal row at most, so a new token replaces the earlier one, whose hash then
// finds nobody.
const Statement SET_RENEWAL{"set_renewal",
                            "INSERT INTO renewals (player_id, token_hash, created_ms) VALUES ($1, $2, $3) "
                            "ON CONFLICT (player_id) DO UPDATE SET token_hash = excluded.token_hash, "
                            "created_ms = excluded.created_ms"};
const Statement PLAYER_BY_RENEWAL{
    "player_by_renewal",
    "SELECT p.id, p.name, p.email, p.tagline, p.country, p.image_url, p.created_ms "
    "FROM renewals t JOIN players p ON p.id = t.player_id WHERE t.token_hash = $1"};
const Statement DROP_RENEWAL{"drop_renewal", "DELETE FROM renewals WHERE token_hash = $1"};
// One statement: the score and the totals commit together, and a second post of the same game
// changes nothing (the insert yields no row, so the update matches none).
const Statement RECORD_SCORE{
    "record_score",
    "WITH ins AS (INSERT INTO scores (player_id, game, score, gems, league, posted_ms) "
    "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (player_id, game) DO NOTHING RETURNING player_id) "
    "UPDATE players SET games = games + 1, total_score = total_score + $3, total_gems = total_gems + $4, "
    "best_score = GREATEST(best_score, $3), best_gems = GREATEST(best_gems, $4) "
    "WHERE id = (SELECT player_id FROM ins) RETURNING id"};
// A batch of scores in one statement (one round trip): the rows not stored before are inserted,
// each player's totals grow by what was inserted for them, and the inserted keys come back.
// The arrays hold one entry per score; a batch holds each player and game once.
const Statement RECORD_SCORES{
    "record_scores",
    "WITH v AS (SELECT * FROM unnest($1::bigint[], $2::bigint[], $3::bigint[], $4::bigint[], $5::int[], "
    "$6::bigint[]) AS v(player_id, game, score, gems, league, posted_ms)), "
    "ins AS (INSERT INTO scores (player_id, game, score, gems, league, posted_ms) "
    "SELECT player_id, game, score, gems, league, posted_ms FROM v "
    "ON CONFLICT (player_id, game) DO NOTHING RETURNING player_id, game, score, gems), "
    "tot AS (SELECT player_id, count(*) AS n, sum(score)::bigint AS s, sum(gems)::bigint AS g, "
    "max(score) AS bs, max(gems) AS bg FROM ins GROUP BY player_id), "
    "upd AS (UPDATE players p SET games = p.games + tot.n, total_score = p.total_score + tot.s, "
    "total_gems = p.total_gems + tot.g, best_score = GREATEST(p.best_score, tot.bs), "
    "best_gems = GREATEST(p.best_gems, tot.bg) FROM tot WHERE p.id = tot.player_id) "
    "SELECT player_id, game FROM ins"};
// One statement, so the totals and the history come from the same snapshot.
const Statement STATS{"stats",
                      "SELECT games, total_score, total_gems, best_score, best_gems, "
                      "ARRAY(SELECT score FROM scores WHERE player_id = $1 ORDER BY game DESC LIMIT $2) "
                      "FROM players WHERE id = $1"};
// Equal scores are ordered by the earlier post and then by player id, so the same rows make the
// cut at LIMIT each time.
const Statement RESULTS{
    "results",
    "SELECT p.name, p.tagline, p.country, s.score, s.gems FROM scores s JOIN players p ON p.id = s.player_id "
    "WHERE s.game = $1 AND s.league = $2 ORDER BY s.score DESC, s.posted_ms ASC, s.player_id ASC LIMIT $3"};
// A pair already in the list affects no row, which is how addToList() knows it was there.
const Statement ADD_TO_LIST{
    "add_to_list", "INSERT INTO lists (kind, owner_id, other_id) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"};
const Statement REMOVE_FROM_LIST{"remove_from_list",
                                 "DELETE FROM lists WHERE kind = $1 AND owner_id = $2 AND other_id = $3"};
const Statement IN_LIST{"in_list", "SELECT 1 FROM lists WHERE kind = $1 AND owner_id = $2 AND other_id = $3"};
// Byte order, as SQLite sorts, whatever the database's collation.
const Statement LIST{
    "list",
    "SELECT p.name FROM lists l JOIN players p ON p.id = l.other_id WHERE l.kind = $1 AND l.owner_id = $2 "
    "ORDER BY p.name_key COLLATE \"C\""};
const Statement ADD_REPORT{
    "add_report",
    "INSERT INTO reports (reporter_id, target_id, kind, reported, created_ms) VALUES ($1, $2, $3, $4, $5) "
    "ON CONFLICT DO NOTHING"};
// Newest first; seq orders reports made in the same millisecond.
const Statement REPORTS{"reports",
                        "SELECT reporter_id, target_id, kind, reported, created_ms FROM reports "
                        "ORDER BY created_ms DESC, seq DESC LIMIT $1"};
// An equal score keeps the earlier time, so a tie goes to whoever reached it first. Answers the
// new best, or no row when the stored one stands.
const Statement SUBMIT_ALL_TIME{
    "submit_all_time",
    "INSERT INTO all_time (player_id, best_score, achieved_ms) VALUES ($1, $2, $3) "
    "ON CONFLICT (player_id) DO UPDATE SET best_score = EXCLUDED.best_score, achieved_ms = "
    "EXCLUDED.achieved_ms "
    "WHERE EXCLUDED.best_score > all_time.best_score RETURNING best_score"};
const Statement ALL_TIME_BEST{"all_time_best", "SELECT best_score FROM all_time WHERE player_id = $1"};
// The order has to stay the one ALL_TIME_RANK counts by, or a player's rank would not match their
// place on the board.
const Statement ALL_TIME_BOARD{
    "all_time_board",
    "SELECT p.name, p.country, a.best_score FROM all_time a JOIN players p ON p.id = a.player_id "
    "ORDER BY a.best_score DESC, a.achieved_ms ASC, a.player_id ASC LIMIT $1"};
// Those ahead in the board's order, plus one.
const Statement ALL_TIME_RANK{
    "all_time_rank",
    "SELECT a.best_score, 1 + (SELECT COUNT(*) FROM all_time b WHERE b.best_score > a.best_score OR "
    "(b.best_score = a.best_score AND (b.achieved_ms < a.achieved_ms OR "
    "(b.achieved_ms = a.achieved_ms AND b.player_id < a.player_id)))) "
    "FROM all_time a WHERE a.player_id = $1"};

// Reads columns 0 to 6, so every statement whose rows come here must begin with id, name, email,
// tagline, country, image_url and created_ms in this order. Whatever else it selects starts at
// column 7.
Player readPlayer(const Result& r, int row = 0) {
    Player p;
    p.id = r.integer(row, 0);
    p.name = r.text(row, 1);
    p.email = r.text(row, 2);
    p.tagline = r.text(row, 3);
    p.country = r.text(row, 4);
    p.imageUrl = r.text(row, 5);
    p.createdMs = r.integer(row, 6);
    return p;
}

// Each call borrows a connection for its own duration, so threads share no connection and wait
// only when the pool is used up. Most calls are one statement that commits by itself; addKeyHash()
// joins two in a Transaction.
class PostgresStorage final : public Storage {
public:
    // With 8 cores the pool may grow to 33 connections; with one core, or when
    // hardware_concurrency() answers 0, the floor of 8 applies.
    explicit PostgresStorage(std::string uri)
        : pool_(std::move(uri), static_cast<int>(std::max(8u, 4 * std::thread::hardware_concurrency() + 1))) {
        // The migration runs before the object can be used, so the other methods may count on the
        // current tables. The lease ends with the constructor, and the connection goes back for
        // the first caller.
        Lease c(pool_);
        std::lock_guard lock(mutex_);
        pg::migrate(*c, clashes_);
    }

    int schemaVersion() override {
        Lease c(pool_);
        return pg::schemaVersion(*c);
    }

    // Empty when the player clashes with an existing one. The key and the skeleton are computed
    // here from the name, so a row cannot be stored with ones that do not belong to it.
    std::optional<Player> createPlayer(const NewPlayer& np) override {
        Lease c(pool_);
        Result r = c->run(CREATE_PLAYER, Args() << np.name << nameKey(np.name) << nameSkeleton(np.name)
                                                << np.email << np.passwordHash << np.country << np.createdMs);
        if (r.rows() == 0) return std::nullopt;
        // Only the id comes from the database; the rest is what was just inserted. The tagline and
        // the image are not part of the insert and keep Player's defaults.
        Player p;
        p.id = r.integer(0, 0);
        p.name = np.name;
        p.email = np.email;
        p.country = np.country;
        p.createdMs = np.createdMs;
        return p;
    }

    std::optional<Player> findPlayerByName(std::string_view name) override {
        // The key must come from the same nameKey() that createPlayer() stores, or names that
        // differ only in spelling variants would not be found.
        return onePlayer(PLAYER_BY_NAME, Args() << name << nameKey(name));
    }
    std::optional<Player> findPlayerById(std::int64_t id) override {
        return onePlayer(PLAYER_BY_ID, Args() << id);
    }

    std::optional<Account> findAccountByName(std::string_view name) override {
        Lease c(pool_);
        Result r = c->run(ACCOUNT_BY_NAME, Args() << name << nameKey(name));
        if (r.rows() == 0) return std::nullopt;
        return Account{readPlayer(r), r.text(0, 7)};
    }

    // In these three setters the value is $1 and the id $2. An id that does not exist changes no
    // row, and the caller is not told.
    void setTagline(std::int64_t id, std::string_view v) override { write(SET_TAGLINE, Args() << v << id); }
    void setImageUrl(std::int64_t id, std::string_view v) override { write(SET_IMAGE, Args() << v << id); }
    void setCountry(std::int64_t id, std::string_view v) override { write(SET_COUNTRY, Args() << v << id); }

    // The new key goes in before the trimming, so it counts among the keepNewest. In one
    // transaction, a failure of the second step also takes back the first, and no other connection
    // sees the player with too many keys.
    void addKeyHash(std::int64_t playerId, std::string_view keyHash, std::int64_t nowMs,
                    int keepNewest) override {
        Lease c(pool_);
        Transaction t(*c);
        c->run(ADD_KEY, Args() << keyHash << playerId << nowMs);
        c->run(TRIM_KEYS, Args() << playerId << keepNewest);
        t.commit();
    }

    std::optional<Player> findPlayerByKeyHash(std::string_view keyHash) override {
        return onePlayer(PLAYER_BY_KEY, Args() << keyHash);
    }

    // The answer has one place per hash asked for, in the same order, and a place stays empty when
    // its hash is unknown.
    std::vector<std::optional<KeyedPlayer>> findPlayersAndStatsByKeyHashes(
        std::span<const std::string_view> keyHashes, int recent) override {
        std::vector<std::optional<KeyedPlayer>> out(keyHashes.size());
        if (keyHashes.empty()) return out;
        Lease c(pool_);
        // A single key needs neither an array nor matching rows back to keys.
        if (keyHashes.size() == 1) {
            // The history's LIMIT must not be negative, so a negative count is taken as 0.
            Result r = c->run(PLAYER_AND_STATS_BY_KEY, Args() << keyHashes[0] << std::max(recent, 0));
            if (r.rows() > 0) out[0] = KeyedPlayer{readPlayer(r), readStats(r, 0, 7)};
            return out;
        }
        Result r =
            c->run(PLAYERS_AND_STATS_BY_KEYS, Args() << pg::textArray(keyHashes) << std::max(recent, 0));
        // Rows come in no set order and unknown keys have none, so each row is found through its
        // key in column 13, behind the player (0 to 6) and the stats (7 to 12). For the keys a, b,
        // a with b unknown, one row comes back and fills places 0 and 2.
        std::unordered_map<std::string, int> rowOf;
        rowOf.reserve(static_cast<std::size_t>(r.rows()));
        for (int row = 0; row < r.rows(); ++row) rowOf.emplace(r.text(row, 13), row);
        for (std::size_t i = 0; i < keyHashes.size(); ++i) {
            auto it = rowOf.find(std::string(keyHashes[i]));
            if (it != rowOf.end())
                out[i] = KeyedPlayer{readPlayer(r, it->second), readStats(r, it->second, 7)};
        }
        return out;
    }

    void setRenewalHash(std::int64_t playerId, std::string_view tokenHash, std::int64_t nowMs) override {
        write(SET_RENEWAL, Args() << playerId << tokenHash << nowMs);
    }
    std::optional<Player> findPlayerByRenewalHash(std::string_view tokenHash) override {
        return onePlayer(PLAYER_BY_RENEWAL, Args() << tokenHash);
    }
    // True only for the call that deleted the row: when two calls bring the same hash at once, one
    // of them gets true.
    bool dropRenewalHash(std::string_view tokenHash) override {
        return write(DROP_RENEWAL, Args() << tokenHash) > 0;
    }

    // Each entry starts as a duplicate and becomes accepted only when the database reports its row
    // as inserted. The results are in the order of the entries.
    std::vector<RecordResult> recordScores(const std::vector<ScoreEntry>& entries) override {
        std::vector<RecordResult> results(entries.size(), RecordResult::Duplicate);
        if (entries.empty()) return results;
        Lease c(pool_);
        if (entries.size() == 1) {
            const ScoreEntry& e = entries.front();
            Result r = c->run(RECORD_SCORE,
                              Args() << e.playerId << e.game << e.score << e.gems << e.league << e.postedMs);
            // The statement returns a row only when the score was new and the player's totals grew
            // with it.
            if (r.rows() > 0) results[0] = RecordResult::Accepted;
            return results;
        }
        // A repeat of a player and game inside the batch is a duplicate of its first entry.
        std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> first;
        // Six array literals that grow together; position i in each belongs to the same score, as
        // unnest pairs them by position.
        std::string ids, games, scores, gems, leagues, posted;
        // The first value opens the list with a brace and later ones follow a comma: 5 and 7 give
        // "{5,7", which is closed after the loop.
        const auto add = [](std::string& list, std::int64_t v) {
            list += list.empty() ? '{' : ',';
            list += std::to_string(v);
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const ScoreEntry& e = entries[i];
            // A repeat is not sent and keeps its Duplicate. From (player 1, game 50, score 10),
            // (1, 50, 12) and (2, 50, 9) the statement gets players "{1,2}" and scores "{10,9}";
            // if both are new, the results are Accepted, Duplicate, Accepted.
            if (!first.emplace(std::make_pair(e.playerId, e.game), i).second) continue;
            add(ids, e.playerId);
            add(games, e.game);
            add(scores, e.score);
            add(gems, e.gems);
            add(leagues, e.league);
            add(posted, e.postedMs);
        }
        // The first entry is never a repeat, so each list holds at least one value and its opening
        // brace by now.
        for (std::string* list : {&ids, &games, &scores, &gems, &leagues, &posted}) *list += '}';
        Result r = c->run(RECORD_SCORES, Args() << ids << games << scores << gems << leagues << posted);
        for (int row = 0; row < r.rows(); ++row) {
            // Returned rows carry only the key and may come in any order; the map leads back to
            // the entry that was sent for it.
            auto it = first.find({r.integer(row, 0), r.integer(row, 1)});
            if (it != first.end()) results[it->second] = RecordResult::Accepted;
        }
        return results;
    }

    PlayerStats stats(std::int64_t playerId, int recent) override {
        Lease c(pool_);
        Result r = c->run(STATS, Args() << playerId << std::max(recent, 0));
        // An unknown player gets default stats, not an error.
        if (r.rows() == 0) return PlayerStats();
        return readStats(r, 0, 0);
    }

    // The totals and the history's array from column `first` on, of one row.
    static PlayerStats readStats(const Result& r, int row, int first) {
        // Needs six columns in a row: games, total score, total gems, best score, best gems,
        // history. stats() has them from column 0, the lookups by key from column 7, behind the
        // player.
        PlayerStats s;
        s.games = r.integer(row, first);
        s.totalScore = r.integer(row, first + 1);
        s.totalGems = r.integer(row, first + 2);
        s.bestScore = r.integer(row, first + 3);
        s.bestGems = r.integer(row, first + 4);
        s.recentScores = pg::parseIntArray(r.text(row, first + 5));
        // The statements take the newest games first to honour the limit; the caller gets them
        // oldest first.
        std::reverse(s.recentScores.begin(), s.recentScores.end());
        return s;
    }

    std::vector<ResultRow> results(std::int64_t game, int league, int limit) override {
        Lease c(pool_);
        Result r = c->run(RESULTS, Args() << game << league << limit);
        std::vector<ResultRow> rows;
        rows.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            rows.push_back(
                ResultRow{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.integer(i, 3), r.integer(i, 4)});
        }
        return rows;
    }

    // Returns the player's best after the call. With 500 stored, 600 is written and returned at
    // once; another 500 gives no row, since only a higher score updates, and the stored 500 is
    // then read.
    std::int64_t submitAllTimeScore(std::int64_t playerId, std::int64_t score, std::int64_t nowMs) override {
        Lease c(pool_);
        Result r = c->run(SUBMIT_ALL_TIME, Args() << playerId << score << nowMs);
        if (r.rows() > 0) return r.integer(0, 0);
        Result best = c->run(ALL_TIME_BEST, Args() << playerId);
        // The read is a second statement outside a transaction, so the row may be gone by then;
        // the score just submitted stands in for it.
        return best.rows() > 0 ? best.integer(0, 0) : score;
    }

    std::vector<AllTimeRow> allTimeBoard(int limit) override {
        Lease c(pool_);
        Result r = c->run(ALL_TIME_BOARD, Args() << limit);
        std::vector<AllTimeRow> rows;
        rows.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i)
            rows.push_back(AllTimeRow{r.text(i, 0), r.text(i, 1), r.integer(i, 2)});
        return rows;
    }

    std::optional<AllTimeRank> allTimeRank(std::int64_t playerId) override {
        Lease c(pool_);
        Result r = c->run(ALL_TIME_RANK, Args() << playerId);
        if (r.rows() == 0) return std::nullopt;
        // The statement selects the score before the rank, and AllTimeRank takes them the other
        // way round.
        return AllTimeRank{r.integer(0, 1), r.integer(0, 0)};
    }

    // The kind is stored as its number, so renumbering ListKind would change what existing rows
    // mean. True only when the entry was not there before.
    bool addToList(ListKind kind, std::int64_t owner, std::int64_t other) override {
        return write(ADD_TO_LIST, Args() << static_cast<int>(kind) << owner << other) > 0;
    }
    // False when there was nothing to remove.
    bool removeFromList(ListKind kind, std::int64_t owner, std::int64_t other) override {
        return write(REMOVE_FROM_LIST, Args() << static_cast<int>(kind) << owner << other) > 0;
    }
    bool inList(ListKind kind, std::int64_t owner, std::int64_t other) override {
        Lease c(pool_);
        return c->run(IN_LIST, Args() << static_cast<int>(kind) << owner << other).rows() > 0;
    }

    // Sorted by the name's key, though the names themselves are returned.
    std::vector<std::string> list(ListKind kind, std::int64_t owner) override {
        Lease c(pool_);
        Result r = c->run(LIST, Args() << static_cast<int>(kind) << owner);
        std::vector<std::string> names;
        for (int i = 0; i < r.rows(); ++i) names.push_back(r.text(i, 0));
        return names;
    }

    // False when the insert met a conflict with a report already stored.
    bool addReport(const Report& rep) override {
        return write(ADD_REPORT, Args() << rep.reporterId << rep.targetId << rep.kind << rep.reported
                                        << rep.createdMs) > 0;
    }

    std::vector<Report> reports(int limit) override {
        Lease c(pool_);
        Result r = c->run(REPORTS, Args() << limit);
        std::vector<Report> out;
        for (int i = 0; i < r.rows(); ++i) {
            out.push_back(
                Report{r.integer(i, 0), r.integer(i, 1), r.text(i, 2), r.text(i, 3), r.integer(i, 4)});
        }
        return out;
    }

private:
    // For statements that select exactly a player's columns. Only the first row is read, so a
    // statement that could match several has to order them itself, as PLAYER_BY_NAME does.
    std::optional<Player> onePlayer(const Statement& st, const Args& args) {
        Lease c(pool_);
        Result r = c->run(st, args);
        if (r.rows() == 0) return std::nullopt;
        return readPlayer(r);
    }

    // Runs one statement that commits by itself and returns how many rows it touched; callers that
    // answer a bool compare that with 0. Statements that must commit together cannot go through
    // here, since each call may get a different connection.
    long write(const Statement& st, const Args& args) {
        Lease c(pool_);
        return c->run(st, args).affected();
    }

    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<NameClash> nameClashesFound() override {
        std::lock_guard lock(mutex_);
        return clashes_;
    }

    pg::Pool pool_;
    // Guards clashes_, which the constructor fills; the pool has a lock of its own.
    std::mutex mutex_;
    std::vector<NameClash> clashes_;
};

}  // namespace

// Connects and migrates before it returns, so unlike openPostgresReplayStore() it needs the
// database to be reachable, and it may wait while another instance migrates. The caller owns the
// storage.
std::unique_ptr<Storage> openPostgresStorage(const std::string& uri) {
    return std::make_unique<PostgresStorage>(uri);
}

}  // namespace lustrax::server
