// The game server's storage: one interface, two implementations (SQLite by default, PostgreSQL
// for several instances). Everything the server keeps goes through here; the HTTP layer never
// sees SQL.
//
// Contract for every implementation:
// - Thread-safe: the server calls one instance from all its I/O threads at once.
// - Opening runs the schema migrations (idempotent; several instances may start together).
// - Every query is parameterised; no value is ever spliced into SQL text.
// - A call that returned has committed: recordScore in particular is durable on return (the
//   server answers "OK" only afterwards, and a crash right after must not lose the score).
// - Backend failures (connection lost, disk full, corrupt file) throw StorageError; "not found"
//   and "already there" are ordinary results, never exceptions.
// - Names are unique by nameKey(name) (letter case in every script, encodings of a character)
//   and by nameSkeleton(name) (look-alikes), both from server/src/Names. A lookup by name finds
//   the player of exactly that name, else the one of its key. The stored name keeps the form it
//   was registered with. Players whose names an older server told apart but the keys no longer
//   do both keep working (the migration gives the later one a key of its own, see Names.h).
// - Text values are stored and returned byte for byte (the server validates them as UTF-8
//   before they get here).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/Names.h"

namespace lustrax::server {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Player {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::string tagline;   // "" until set
    std::string country;   // two upper-case letters, or "" when unknown
    std::string imageUrl;  // "" until set
    std::int64_t createdMs = 0;
};

// A player together with the Argon2id hash of the desktop sign-in password
// (crypto_pwhash_str format). Only the sign-in endpoint reads it.
struct Account {
    Player player;
    std::string passwordHash;
};

struct NewPlayer {
    std::string name;
    std::string email;
    std::string passwordHash;
    std::string country;
    std::int64_t createdMs = 0;
};

// Totals over all of a player's accepted scores.
struct PlayerStats {
    std::int64_t games = 0;
    std::int64_t totalScore = 0;
    std::int64_t totalGems = 0;
    std::int64_t bestScore = 0;              // 0 when no game yet
    std::int64_t bestGems = 0;               // most gems in one game
    std::vector<std::int64_t> recentScores;  // the newest games' scores, oldest first
};

struct ScoreEntry {
    std::int64_t playerId = 0;
    std::int64_t game = 0;  // the game number (cycle index)
    std::int64_t score = 0;
    std::int64_t gems = 0;
    int league = 0;  // the player's league when the game was played (0..5)
    std::int64_t postedMs = 0;
};

enum class RecordResult { Accepted, Duplicate };

// One row of a game's results; the name, tagline and country are the player's current ones.
struct ResultRow {
    std::string name;
    std::string tagline;
    std::string country;
    std::int64_t score = 0;
    std::int64_t gems = 0;
};

// One row of the all-time board: the player's best submitted score and current profile.
struct AllTimeRow {
    std::string name;
    std::string country;
    std::int64_t score = 0;
};

// A player's place on the all-time board.
struct AllTimeRank {
    std::int64_t rank = 0;   // 1 for the best
    std::int64_t score = 0;  // the player's best
};

// The two per-player name lists.
enum class ListKind { Friends, TaglineBans };

struct Report {
    std::int64_t reporterId = 0;
    std::int64_t targetId = 0;
    std::string kind;      // "name" or "tagline"
    std::string reported;  // the reported text as it was at report time
    std::int64_t createdMs = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // The schema version the migrations brought the database to.
    virtual int schemaVersion() = 0;

    // --- players ---------------------------------------------------------------------------
    // What the migration that brought in the current name keys found when this open ran it:
    // later players whose names now share a key or a skeleton with an earlier one's.
    virtual std::vector<NameClash> nameClashesFound() = 0;

    // Creates the player; nullopt when the name's key or skeleton is taken.
    virtual std::optional<Player> createPlayer(const NewPlayer& player) = 0;
    virtual std::optional<Player> findPlayerByName(std::string_view name) = 0;
    virtual std::optional<Player> findPlayerById(std::int64_t id) = 0;
    virtual std::optional<Account> findAccountByName(std::string_view name) = 0;

    virtual void setTagline(std::int64_t playerId, std::string_view tagline) = 0;
    virtual void setImageUrl(std::int64_t playerId, std::string_view url) = 0;
    virtual void setCountry(std::int64_t playerId, std::string_view country) = 0;

    // --- client keys (only their hashes) -------------------------------------------------------
    // Adds a key hash for the player and drops the player's oldest ones beyond keepNewest, so a
    // player signed in on a few devices keeps a working key on each.
    virtual void addKeyHash(std::int64_t playerId, std::string_view keyHash, std::int64_t nowMs,
                            int keepNewest) = 0;
    virtual std::optional<Player> findPlayerByKeyHash(std::string_view keyHash) = 0;
    // The key's player and that player's figures (as stats(id, recent) gives them), read at one
    // moment: one read transaction, one round trip. nullopt for an unknown key.
    struct KeyedPlayer;
    std::optional<KeyedPlayer> findPlayerAndStatsByKeyHash(std::string_view keyHash, int recent);
    // The same for many keys at once, one result per key in order (a repeated key answered each
    // time, an unknown one nullopt): one read transaction on SQLite, one round trip on PostgreSQL
    // for the lot.
    virtual std::vector<std::optional<KeyedPlayer>> findPlayersAndStatsByKeyHashes(
        std::span<const std::string_view> keyHashes, int recent) = 0;

    // --- sign-in renewal tokens (only their hashes; one per player) ---------------------------------
    // Stores the player's token hash in place of the one before, which stops working.
    virtual void setRenewalHash(std::int64_t playerId, std::string_view tokenHash, std::int64_t nowMs) = 0;
    virtual std::optional<Player> findPlayerByRenewalHash(std::string_view tokenHash) = 0;
    // false when no player held it.
    virtual bool dropRenewalHash(std::string_view tokenHash) = 0;

    // --- scores ---------------------------------------------------------------------------------
    // Stores each score once per player and game and updates the players' totals, all in one
    // transaction (one commit for the lot); a second entry of the same player and game, in the
    // batch or stored before, is a Duplicate. One result per entry, in order. Durable on return.
    virtual std::vector<RecordResult> recordScores(const std::vector<ScoreEntry>& entries) = 0;
    RecordResult recordScore(const ScoreEntry& entry) { return recordScores({entry}).front(); }
    // Called by the score writer once a batch's replies are out: housekeeping that would
    // otherwise hold them back (SQLite copies its write-ahead log into the database here).
    virtual void afterScoreBatch() {}
    // Totals plus the scores of the newest `recent` games, oldest first.
    virtual PlayerStats stats(std::int64_t playerId, int recent) = 0;
    // The game's scores in one league, best first (ties: earlier post first), at most `limit`.
    virtual std::vector<ResultRow> results(std::int64_t game, int league, int limit) = 0;

    // --- all-time board (the platform leaderboard) --------------------------------------------
    // Keeps the player's best submitted score: stores `score` when it beats the stored one (or is
    // the first); returns the best after the call. Durable on return.
    virtual std::int64_t submitAllTimeScore(std::int64_t playerId, std::int64_t score,
                                            std::int64_t nowMs) = 0;
    // Best first; ties: whoever reached the score first, then the older player. At most `limit`.
    virtual std::vector<AllTimeRow> allTimeBoard(int limit) = 0;
    // The player's place in the same order; nullopt when the player has submitted nothing.
    virtual std::optional<AllTimeRank> allTimeRank(std::int64_t playerId) = 0;

    // --- friends and tagline bans ---------------------------------------------------------------
    // false when the other player is already in the list.
    virtual bool addToList(ListKind kind, std::int64_t ownerId, std::int64_t otherId) = 0;
    // false when the other player was not in the list.
    virtual bool removeFromList(ListKind kind, std::int64_t ownerId, std::int64_t otherId) = 0;
    virtual bool inList(ListKind kind, std::int64_t ownerId, std::int64_t otherId) = 0;
    // The names in the list, ordered by nameKey.
    virtual std::vector<std::string> list(ListKind kind, std::int64_t ownerId) = 0;

    // --- reports ------------------------------------------------------------------------------
    // false when this reporter already reported this target for this kind.
    virtual bool addReport(const Report& report) = 0;
    // The newest reports first, for moderation.
    virtual std::vector<Report> reports(int limit) = 0;
};

struct Storage::KeyedPlayer {
    Player player;
    PlayerStats stats;
};

inline std::optional<Storage::KeyedPlayer> Storage::findPlayerAndStatsByKeyHash(std::string_view keyHash,
                                                                                int recent) {
    return std::move(findPlayersAndStatsByKeyHashes({&keyHash, 1}, recent).front());
}

// Opens the SQLite database at path (created when missing; WAL mode) and migrates it.
std::unique_ptr<Storage> openSqliteStorage(const std::string& path);

// Opens a PostgreSQL database from a libpq connection URI ("postgresql://...") and migrates it.
// Throws StorageError when the server was built without PostgreSQL support.
std::unique_ptr<Storage> openPostgresStorage(const std::string& uri);

// Chooses by the --db value: "sqlite:PATH" or "postgresql://..." / "postgres://...".
// Throws StorageError for anything else.
std::unique_ptr<Storage> openStorage(const std::string& db);

}  // namespace lustrax::server
