// A file whose client keys and scores are rowid tables, with rows in every table, moved to the
// ordered layout on open: every row comes through unchanged, the keys keep the order they were
// added in, the queries find their indexes, and the replay store and the boards read as before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "server/storage/ReplayStore.h"
#include "server/storage/Storage.h"
#include "tests/server/SqliteRowidLayout.h"
#include "tests/support/TempDir.h"

using namespace lustrax::server;

namespace {

// A raw connection beside the storage, for what the storage does not show.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    // Every row of the query, its columns joined; empty when it does not prepare.
    std::vector<std::string> rows(const std::string& sql, bool* prepared = nullptr) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        bool ok = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
        if (prepared) *prepared = ok;
        if (!ok) return out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* t = sqlite3_column_text(stmt, i);
                row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }
    bool prepares(const std::string& sql) {
        bool ok = false;
        rows(sql, &ok);
        return ok;
    }

    // Every table's rows, each column as SQL's quote() gives it (so 1 and '1' differ), sorted;
    // `added` left out (the old layout has none).
    std::map<std::string, std::vector<std::string>> everyRow() {
        std::map<std::string, std::vector<std::string>> out;
        for (const std::string& table :
             rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
            std::vector<std::string> columns = rows("SELECT name FROM pragma_table_info('" + table +
                                                    "') WHERE name <> 'added' ORDER BY name");
            std::string select;
            for (const std::string& c : columns)
                select += (select.empty() ? "" : " || '|' || ") + ("quote(" + c + ")");
            std::vector<std::string> all = rows("SELECT " + select + " FROM " + table);
            std::sort(all.begin(), all.end());
            out[table] = all;
        }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

struct Seeded {
    Player ann, ben, cid;
};

// Rows in every table through the storage and the replay store, as a server would leave them.
Seeded fill(Storage& db, const std::string& path) {
    Seeded s;
    s.ann = *db.createPlayer({"Ann", "ann@example.org", "hash-a", "FI", 1000});
    s.ben = *db.createPlayer({"Ben", "ben@example.org", "hash-b", "", 1001});
    s.cid = *db.createPlayer({"Cid", "cid@example.org", "hash-c", "DE", 1002});
    db.setTagline(s.ann.id, "gems'); DROP TABLE scores; --");
    db.setImageUrl(s.ben.id, "https://example.org/b.png");
    for (int i = 1; i <= 3; ++i) db.addKeyHash(s.ann.id, "ann-key-" + std::to_string(i), 2000 + i, 8);
    db.addKeyHash(s.ben.id, "ben-key", 2000, 8);
    db.setRenewalHash(s.ann.id, "ann-renewal", 3000);
    // Ann played 70 games over the leagues, Ben a few of the same, Cid one.
    std::vector<ScoreEntry> scores;
    for (int g = 0; g < 70; ++g) {
        scores.push_back({s.ann.id, 500 + g, 1000 + (g * 37) % 900, 40 + g % 9, g / 12, 60000 + g});
        if (g % 10 == 0) scores.push_back({s.ben.id, 500 + g, 1500 - g, 55, g / 12, 60100 + g});
    }
    scores.push_back({s.cid.id, 569, 1800, 70, 5, 60200});
    db.recordScores(scores);
    db.afterScoreBatch();
    db.addToList(ListKind::Friends, s.ann.id, s.ben.id);
    db.addToList(ListKind::TaglineBans, s.ben.id, s.cid.id);
    db.addReport({s.ben.id, s.cid.id, "name", "Cid", 4000});
    db.submitAllTimeScore(s.ann.id, 1890, 5000);
    db.submitAllTimeScore(s.ben.id, 1500, 5001);
    // Replays: Ben's found out, Ann's 568 claimed and still waiting, the others verified.
    auto replays = openReplayStore("sqlite:" + path, TOP_ENTRIES);
    EXPECT_EQ(replays->put(s.ann.id, 569, "ann-569", 7000), ReplayPut::Kept);
    EXPECT_EQ(replays->put(s.ann.id, 568, "ann-568", 7000), ReplayPut::Kept);
    EXPECT_EQ(replays->put(s.ben.id, 560, "ben-560", 7001), ReplayPut::Kept);
    EXPECT_EQ(replays->put(s.cid.id, 569, "cid-569", 7002), ReplayPut::Kept);
    while (auto c = replays->claim(8000, 60000)) {
        if (c->playerId == s.ann.id && c->game == 568) continue;
        replays->setOutcome(c->playerId, c->game,
                            c->playerId == s.ben.id ? OUTCOME_MISMATCH : OUTCOME_VERIFIED, "", 900, 8100);
    }
    return s;
}

// What the queries answer, as one text per query.
std::vector<std::string> answers(Storage& db, ReplayStore& replays, const Seeded& s) {
    std::vector<std::string> out;
    auto join = [](const std::vector<std::int64_t>& v) {
        std::string t;
        for (std::int64_t x : v) t += std::to_string(x) + ",";
        return t;
    };
    for (const Player& p : {s.ann, s.ben, s.cid}) {
        PlayerStats st = db.stats(p.id, 50);
        out.push_back(p.name + " " + std::to_string(st.games) + " " + std::to_string(st.totalScore) + " " +
                      std::to_string(st.bestScore) + " " + join(st.recentScores));
        VerifiedFigures v = replays.verifiedFigures(p.id, 50);
        out.push_back(p.name + " verified " + std::to_string(v.bestScore) + " " + join(v.recentScores));
    }
    for (int league = 0; league < 6; ++league) {
        std::string board;
        for (const ResultRow& r : db.results(500 + league * 12, league, 100))
            board += r.name + ":" + std::to_string(r.score) + ",";
        out.push_back("results " + board);
    }
    std::string last;
    for (const ResultRow& r : db.results(569, 5, 100)) last += r.name + ":" + std::to_string(r.score) + ",";
    out.push_back("results " + last);
    std::string allTime, verified;
    for (const AllTimeRow& r : db.allTimeBoard(10)) allTime += r.name + ":" + std::to_string(r.score) + ",";
    for (const AllTimeRow& r : replays.verifiedBoard(10))
        verified += r.name + ":" + std::to_string(r.score) + ",";
    out.push_back("all time " + allTime);
    out.push_back("verified " + verified);
    ReplayFigures f = replays.figures();
    out.push_back("replays " + std::to_string(f.waiting) + " " + std::to_string(f.verified) + " " +
                  std::to_string(f.mismatch) + " " + std::to_string(f.replayMicros));
    for (const char* key : {"ann-key-1", "ann-key-3", "ben-key", "nobody"}) {
        auto p = db.findPlayerByKeyHash(key);
        out.push_back(std::string(key) + " " + (p ? p->name : "-"));
    }
    return out;
}

TEST(SqliteLayout, AnOldFileKeepsEveryRowItsKeyOrderAndItsQueries) {
    testsupport::TempDir dir("lustrax-layout");
    const std::string path = dir / "old.sqlite";
    Seeded s;
    std::vector<std::string> before;
    {
        auto db = openSqliteStorage(path);
        s = fill(*db, path);
        auto replays = openReplayStore("sqlite:" + path, TOP_ENTRIES);
        before = answers(*db, *replays, s);
    }
    std::map<std::string, std::vector<std::string>> rowsBefore;
    {
        RawDb raw(path);
        raw.exec(TO_ROWID_LAYOUT);
        // Cid's keys as an old file can hold them: added in one millisecond, their rowids apart
        // and not in the order of their text; a NULL key the old table let in (no query finds it).
        raw.exec(
            "INSERT INTO client_keys (rowid, key_hash, player_id, created_ms) VALUES "
            "(90, 'cid-added-last', " +
            std::to_string(s.cid.id) +
            ", 2500), "
            "(40, 'cid-added-first', " +
            std::to_string(s.cid.id) +
            ", 2500), "
            "(60, 'cid-added-second', " +
            std::to_string(s.cid.id) +
            ", 2500), "
            "(95, NULL, " +
            std::to_string(s.ben.id) + ", 2600)");
        raw.exec("PRAGMA user_version = " + std::to_string(ORDERED_LAYOUT_VERSION - 1));
        ASSERT_TRUE(raw.prepares("SELECT rowid FROM scores"));
        rowsBefore = raw.everyRow();
    }
    // Only the NULL key stays behind.
    auto& keys = rowsBefore["client_keys"];
    const std::string nullKey = "2600|NULL|" + std::to_string(s.ben.id);
    ASSERT_EQ(std::count(keys.begin(), keys.end(), nullKey), 1);
    keys.erase(std::find(keys.begin(), keys.end(), nullKey));

    auto db = openSqliteStorage(path);
    EXPECT_EQ(db->schemaVersion(), ORDERED_LAYOUT_VERSION);
    RawDb raw(path);
    EXPECT_EQ(raw.everyRow(), rowsBefore);
    for (const char* table : {"scores", "client_keys"})
        EXPECT_FALSE(raw.prepares(std::string("SELECT rowid FROM ") + table))
            << table << " still has a rowid";
    EXPECT_EQ(raw.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_TRUE(raw.rows("PRAGMA foreign_key_check").empty());

    auto replays = openReplayStore("sqlite:" + path, TOP_ENTRIES);
    EXPECT_EQ(answers(*db, *replays, s), before);

    // The hot queries and the key pruning go through the new keys and the rebuilt indexes.
    struct Plan {
        const char* sql;
        const char* uses;
    } plans[] = {
        {"SELECT score FROM scores WHERE player_id = 1 ORDER BY game DESC LIMIT 50",
         "SEARCH scores USING PRIMARY KEY (player_id=?)"},
        {"SELECT p.id FROM client_keys k JOIN players p ON p.id = k.player_id WHERE k.key_hash = 'x'",
         "SEARCH k USING PRIMARY KEY (key_hash=?)"},
        {"SELECT key_hash FROM client_keys WHERE player_id = 1 ORDER BY created_ms DESC, added DESC LIMIT 8",
         "USING COVERING INDEX client_keys_by_player (player_id=?)"},
        {"SELECT s.score, s.gems FROM scores s WHERE s.game = 1 AND s.league = 0 "
         "ORDER BY s.score DESC, s.posted_ms ASC LIMIT 100",
         "USING INDEX scores_by_result (game=? AND league=?)"},
    };
    for (const Plan& p : plans) {
        std::string plan;
        for (const std::string& row : raw.rows(std::string("EXPLAIN QUERY PLAN ") + p.sql))
            plan += row + "\n";
        EXPECT_NE(plan.find(p.uses), std::string::npos) << p.sql << "\n" << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << p.sql << "\n" << plan;
    }

    // Cid's keys kept the order they were added in: the first two give way to a new one.
    db->addKeyHash(s.cid.id, "cid-new", 2500, 2);
    EXPECT_FALSE(db->findPlayerByKeyHash("cid-added-first"));
    EXPECT_FALSE(db->findPlayerByKeyHash("cid-added-second"));
    EXPECT_TRUE(db->findPlayerByKeyHash("cid-added-last"));
    EXPECT_TRUE(db->findPlayerByKeyHash("cid-new"));

    // New scores and replays go on as before, and the next start migrates nothing.
    EXPECT_EQ(db->recordScore({s.ben.id, 600, 1234, 50, 1, 90000}), RecordResult::Accepted);
    EXPECT_EQ(db->recordScore({s.ben.id, 600, 1, 1, 1, 90001}), RecordResult::Duplicate);
    EXPECT_EQ(replays->put(s.ben.id, 600, "ben-600", 90002), ReplayPut::Kept);
    EXPECT_EQ(db->stats(s.ben.id, 50).recentScores.back(), 1234);
    replays.reset();
    db.reset();
    db = openSqliteStorage(path);
    EXPECT_EQ(db->stats(s.ben.id, 50).recentScores.back(), 1234);
}

}  // namespace
