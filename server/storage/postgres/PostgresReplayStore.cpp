// ReplayStore on PostgreSQL, for a pool of verifiers on one or several machines beside several
// server instances. A claim is one statement that takes the first free replay in the queue's
// order and leases it (FOR UPDATE SKIP LOCKED: claimers never wait for each other); an outcome is
// one statement that records it, counts it and, when verified, enters the player's best. The
// queue's upkeep runs under an advisory lock, one verifier at a time.
#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "server/storage/ReplayShed.h"
#include "server/storage/ReplayStore.h"
#include "server/storage/postgres/PostgresConnection.h"

namespace lustrax::server {
namespace {

using pg::Args;
using pg::Lease;
using pg::Result;
using pg::Statement;
using pg::Transaction;

// Among the top when fewer than $5 scores of its league are better so far; a better one coming
// later moves it down in shed(). No row: no such score, or the replay is there already.
const Statement PUT{"replay_put", R"SQL(
INSERT INTO replays (player_id, game, stream, score, league, received_ms, priority, board_rank)
SELECT s.player_id, s.game, $3::bytea, s.score, s.league, $4::bigint,
  CASE WHEN t.top THEN 0 ELSE 2 END,
  CASE WHEN t.top THEN (SELECT COUNT(*) FROM scores o
                        WHERE o.game = s.game AND o.league = s.league AND o.score > s.score)
       ELSE $5::int END
FROM scores s
CROSS JOIN LATERAL (SELECT COALESCE((SELECT o.score FROM scores o WHERE o.game = s.game AND o.league = s.league
                                     ORDER BY o.score DESC LIMIT 1 OFFSET $5::int - 1) <= s.score, true) AS top) t
WHERE s.player_id = $1 AND s.game = $2
ON CONFLICT (player_id, game) DO NOTHING
RETURNING 1)SQL"};
// Asked only after PUT yields no row, to tell its two silent cases apart.
const Statement HAS_SCORE{"replay_has_score", "SELECT 1 FROM scores WHERE player_id = $1 AND game = $2"};
// The queue's index order: priority, newest game, place on its board, score.
const Statement CLAIM{"replay_claim", R"SQL(
WITH next AS (
  SELECT player_id, game FROM replays
  WHERE outcome = '' AND lease_until_ms <= $1
  ORDER BY priority, game DESC, board_rank, score DESC
  LIMIT 1 FOR UPDATE SKIP LOCKED)
UPDATE replays r SET lease_until_ms = $1::bigint + $2::bigint, claimed_ms = $1::bigint
FROM next, scores s, players p
WHERE r.player_id = next.player_id AND r.game = next.game
  AND s.player_id = r.player_id AND s.game = r.game AND p.id = r.player_id
RETURNING r.player_id, r.game, r.stream, p.name, s.score, s.gems, s.league, p.total_score, p.games, p.created_ms)SQL"};
// A verified stream is not needed again; a mismatch keeps its evidence. An equal best keeps the
// earlier post's time, so a tie goes to whoever reached it first.
const Statement SET_OUTCOME{"replay_set_outcome", R"SQL(
WITH done AS (
  UPDATE replays SET outcome = $1::text, detail = $2::text, cpu_us = $3::bigint, decided_ms = $4::bigint,
    lease_until_ms = 0, stream = CASE WHEN $1::text = 'verified' THEN ''::bytea ELSE stream END
  WHERE player_id = $5::bigint AND game = $6::bigint AND outcome = ''
  RETURNING player_id, game),
counted AS (
  INSERT INTO verify_totals (outcome, shard, replays, cpu_us, last_ms)
  SELECT $1::text, $7::int, 1, $3::bigint, $4::bigint FROM done
  ON CONFLICT (outcome, shard) DO UPDATE SET replays = verify_totals.replays + 1,
    cpu_us = verify_totals.cpu_us + EXCLUDED.cpu_us, last_ms = GREATEST(verify_totals.last_ms, EXCLUDED.last_ms)),
best AS (
  INSERT INTO verified_best (player_id, best_score, best_gems, achieved_ms)
  SELECT s.player_id, s.score, s.gems, s.posted_ms FROM scores s JOIN done d ON s.player_id = d.player_id
    AND s.game = d.game WHERE $1::text = 'verified'
  ON CONFLICT (player_id) DO UPDATE SET
    achieved_ms = CASE WHEN EXCLUDED.best_score > verified_best.best_score
                         OR (EXCLUDED.best_score = verified_best.best_score
                             AND EXCLUDED.achieved_ms < verified_best.achieved_ms)
                       THEN EXCLUDED.achieved_ms ELSE verified_best.achieved_ms END,
    best_score = GREATEST(verified_best.best_score, EXCLUDED.best_score),
    best_gems = GREATEST(verified_best.best_gems, EXCLUDED.best_gems))
SELECT COUNT(*) FROM done)SQL"};
// Gives each score of games $2 to $3, both included, that has no replay row a decided row with an
// empty stream. That row occupies the key, so a put() for the same player and game afterwards
// answers Duplicate. ON CONFLICT covers a replay that arrives while this statement runs. An
// aggregate without GROUP BY yields a row even over nothing, so HAVING keeps an empty run from
// touching the totals.
const Statement MARK_MISSING{"replay_mark_missing", R"SQL(
WITH marked AS (
  INSERT INTO replays (player_id, game, stream, score, league, received_ms, outcome, decided_ms)
  SELECT s.player_id, s.game, ''::bytea, s.score, s.league, $1::bigint, 'no replay', $1::bigint FROM scores s
  WHERE s.game BETWEEN $2 AND $3
    AND NOT EXISTS (SELECT 1 FROM replays r WHERE r.player_id = s.player_id AND r.game = s.game)
  ON CONFLICT (player_id, game) DO NOTHING
  RETURNING 1),
counted AS (
  INSERT INTO verify_totals (outcome, shard, replays, cpu_us, last_ms)
  SELECT 'no replay', 0, COUNT(*), 0, $1::bigint FROM marked HAVING COUNT(*) > 0
  ON CONFLICT (outcome, shard) DO UPDATE SET replays = verify_totals.replays + EXCLUDED.replays,
    last_ms = GREATEST(verify_totals.last_ms, EXCLUDED.last_ms))
SELECT COUNT(*) FROM marked)SQL"};
// One verifier at a time keeps the queue ("Lustrax" + 1).
const char* const SHED_LOCK = "SELECT pg_advisory_xact_lock(21847866366257529)";
// A replay under a running lease is spared, so the verifier holding it can still record its
// outcome. The stream stays in the row.
const Statement SHED_STALE{"replay_shed_stale", R"SQL(
WITH gone AS (
  UPDATE replays SET outcome = 'skipped', detail = 'waited too long', decided_ms = $1
  WHERE outcome = '' AND game < $2 AND lease_until_ms <= $1 RETURNING 1)
SELECT COUNT(*) FROM gone)SQL"};
// The subquery reads the $1-th best score of the same game and league. With $1 = 3 and scores 90,
// 80, 70, 60 that is 70: the 60 is demoted, while a 70 stays, just as PUT counts a tie with that
// score as top. With fewer than $1 scores the subquery is null, the comparison is not true and
// nothing moves.
const Statement SHED_DEMOTE{"replay_shed_demote", R"SQL(
UPDATE replays r SET priority = 2, board_rank = $1::int
WHERE r.outcome = '' AND r.priority = 0 AND r.score < (
  SELECT o.score FROM scores o WHERE o.game = r.game AND o.league = r.league
  ORDER BY o.score DESC LIMIT 1 OFFSET $1::int - 1))SQL"};
// Counts the better scores afresh for the replays still at priority 0, so scores 90, 80, 80 get
// ranks 0, 1, 1. The last condition leaves rows alone whose rank has not changed, which saves
// writing them and their index entries again.
const Statement SHED_RERANK{"replay_shed_rerank", R"SQL(
UPDATE replays r SET board_rank = x.above
FROM (SELECT q.player_id, q.game, (SELECT COUNT(*) FROM scores o WHERE o.game = q.game AND o.league = q.league
                                   AND o.score > q.score) AS above
      FROM replays q WHERE q.outcome = '' AND q.priority = 0) x
WHERE r.player_id = x.player_id AND r.game = x.game AND r.board_rank <> x.above)SQL"};
// The same order as CLAIM, so the plan sees the replays in the order verifiers would take them.
// Priority 0 is left out, which keeps top entries from being sampled or skipped by the plan. The
// fourth column tells whether a lease is still running.
const Statement SHED_WAITING{"replay_shed_waiting",
                             "SELECT player_id, game, priority, lease_until_ms > $1 FROM replays "
                             "WHERE outcome = '' AND priority > 0 "
                             "ORDER BY priority, game DESC, board_rank, score DESC"};
// unnest over two arrays pairs them by position, so both must have the same length and order.
// Priority 1 puts a replay ahead of the others outside the top. The outcome is tested again
// because a verifier may have decided the replay since SHED_WAITING read it.
const Statement SHED_SAMPLE{"replay_shed_sample",
                            "UPDATE replays SET priority = 1 WHERE outcome = '' AND (player_id, game) IN "
                            "(SELECT * FROM unnest($1::bigint[], $2::bigint[]))"};
// Claimers do not take the upkeep's advisory lock, so a replay in the plan may have been leased or
// decided in the meantime. Testing both again leaves such a row alone, and the affected count then
// holds only what was really skipped.
const Statement SHED_SKIP{
    "replay_shed_skip",
    "UPDATE replays SET outcome = 'skipped', detail = 'over the queue bound', decided_ms = $3 "
    "WHERE outcome = '' AND lease_until_ms <= $3 AND (player_id, game) IN "
    "(SELECT * FROM unnest($1::bigint[], $2::bigint[]))"};
// Adds a whole run's skips at once to shard 0, since TOTALS sums the shards anyway. GREATEST keeps
// last_ms from going back when a caller's clock is behind.
const Statement COUNT_SKIPPED{"replay_count_skipped",
                              "INSERT INTO verify_totals (outcome, shard, replays, cpu_us, last_ms) "
                              "VALUES ('skipped', 0, $1, 0, $2) ON CONFLICT (outcome, shard) DO UPDATE SET "
                              "replays = verify_totals.replays + EXCLUDED.replays, "
                              "last_ms = GREATEST(verify_totals.last_ms, EXCLUDED.last_ms)"};
const Statement MISMATCHED{"replay_mismatched",
                           "SELECT p.name FROM replays r JOIN players p ON p.id = r.player_id "
                           "WHERE r.game = $1 AND r.outcome = 'mismatch'"};
const Statement OUTCOME{"replay_outcome", "SELECT outcome FROM replays WHERE player_id = $1 AND game = $2"};
// Replays under lease count as waiting too, since only the outcome is tested. MIN and MAX are null
// over an empty queue, and COALESCE makes them 0.
const Statement QUEUE{"replay_queue",
                      "SELECT COUNT(*), COUNT(*) FILTER (WHERE priority = 0), COALESCE(MIN(received_ms), 0), "
                      "COALESCE(MAX(claimed_ms), 0) FROM replays WHERE outcome = ''"};
// Adds the shards of an outcome back together, so readers need not know how many there are.
const Statement TOTALS{
    "replay_totals",
    "SELECT outcome, SUM(replays), SUM(cpu_us), MAX(last_ms) FROM verify_totals GROUP BY outcome"};
// Time and then player id break ties, which makes the order total. RANK compares the same three
// keys, so a player's rank matches their place on this board; a change to one order needs the same
// change in the other.
const Statement BOARD{
    "replay_board",
    "SELECT p.name, p.country, v.best_score FROM verified_best v JOIN players p ON p.id = v.player_id "
    "ORDER BY v.best_score DESC, v.achieved_ms ASC, v.player_id ASC LIMIT $1"};
// Those ahead in the board's order, plus one.
const Statement RANK{"replay_rank", R"SQL(
SELECT v.best_score, 1 + (SELECT COUNT(*) FROM verified_best b WHERE b.best_score > v.best_score OR
  (b.best_score = v.best_score AND (b.achieved_ms < v.achieved_ms OR
  (b.achieved_ms = v.achieved_ms AND b.player_id < v.player_id))))
FROM verified_best v WHERE v.player_id = $1)SQL"};
// One statement, so the best and the history come from the same snapshot.
const Statement VERIFIED{"replay_verified", R"SQL(
SELECT COALESCE((SELECT best_score FROM verified_best WHERE player_id = $1), 0),
       COALESCE((SELECT best_gems FROM verified_best WHERE player_id = $1), 0),
       ARRAY(SELECT score FROM replays WHERE player_id = $1 AND outcome = 'verified' ORDER BY game DESC LIMIT $2))SQL"};

// The keys of some replays as two bigint[] in text form.
void addKeys(Args& args, const std::vector<WaitingReplay>& replays) {
    // Both lists grow in step, so position i in each belongs to the same replay: (7, 40) and (9,
    // 41) become "{7,9}" and "{40,41}".
    std::string players = "{", games = "{";
    for (const WaitingReplay& r : replays) {
        // Longer than the opening brace means an element is already there and a comma is due.
        if (players.size() > 1) {
            players += ',';
            games += ',';
        }
        players += std::to_string(r.playerId);
        games += std::to_string(r.game);
    }
    // Players go in first and games second, so they are $1 and $2 of the statement; a further
    // value, such as the time in SHED_SKIP, has to be added after this call.
    args << players + "}" << games + "}";
}

// Every call borrows a connection of its own, and the queue lives wholly in the database: row
// locks, lease times and the advisory lock coordinate verifiers, whether they are threads here or
// other machines. The only state in memory that changes between calls, beside the pool, is the
// random generator.
class PostgresReplayStore final : public ReplayStore {
public:
    // At least 1, because the statements use OFFSET top - 1 and PostgreSQL rejects a negative
    // offset. hardware_concurrency() may answer 0 when the count is unknown; the floor of 4
    // connections covers that.
    PostgresReplayStore(std::string uri, int topEntries)
        : top_(std::max(topEntries, 1)),
          pool_(std::move(uri), static_cast<int>(std::max(4u, std::thread::hardware_concurrency()))) {}

    ReplayPut put(std::int64_t playerId, std::int64_t game, std::string_view stream,
                  std::int64_t nowMs) override {
        Lease c(pool_);
        Args args;
        args << playerId << game;
        // Sent as raw bytes, since a stream may hold zero bytes that would cut a text parameter
        // short.
        args.bytes(stream);
        args << nowMs << top_;
        if (c->run(PUT, args).rows() > 0) return ReplayPut::Kept;
        // No row from PUT means either a replay already there or no score to attach one to. A
        // score that exists leaves only the first.
        return c->run(HAS_SCORE, Args() << playerId << game).rows() > 0 ? ReplayPut::Duplicate
                                                                        : ReplayPut::NoScore;
    }

    // With nowMs 1000 and leaseMs 500 the replay is withheld until 1500; from then on, if still
    // undecided, it can be claimed again. A verifier that dies therefore loses nothing, but one
    // that overruns its lease may share the replay with another, and setOutcome() then accepts
    // whichever answers first.
    std::optional<ClaimedReplay> claim(std::int64_t nowMs, std::int64_t leaseMs) override {
        Lease c(pool_);
        Result r = c->run(CLAIM, Args() << nowMs << leaseMs);
        if (r.rows() == 0) return std::nullopt;
        // Filled by position from CLAIM's RETURNING list, so the two must change together.
        return ClaimedReplay{r.integer(0, 0),
                             r.integer(0, 1),
                             r.bytes(0, 2),
                             r.text(0, 3),
                             r.integer(0, 4),
                             r.integer(0, 5),
                             static_cast<int>(r.integer(0, 6)),
                             r.integer(0, 7),
                             r.integer(0, 8),
                             r.integer(0, 9)};
    }

    // False when the replay is unknown or already decided. The counting and the best both read
    // from the updated row, so a late second answer changes neither. The exact text 'verified' is
    // what empties the stream and enters the score in verified_best.
    bool setOutcome(std::int64_t playerId, std::int64_t game, std::string_view outcome,
                    std::string_view detail, std::int64_t cpuMicros, std::int64_t nowMs) override {
        Lease c(pool_);
        Result r = c->run(SET_OUTCOME,
                          Args() << outcome << detail << cpuMicros << nowMs << playerId << game << shard_);
        return r.integer(0, 0) > 0;
    }

    std::int64_t markMissing(std::int64_t fromGame, std::int64_t toGame, std::int64_t nowMs) override {
        Lease c(pool_);
        // COUNT(*) yields one row even when nothing was marked, so row 0 can be read without a
        // check.
        return c->run(MARK_MISSING, Args() << nowMs << fromGame << toGame).integer(0, 0);
    }

    // The order matters: stale replays leave before the queue is read, and demotion comes before
    // both the ranking, which then handles only the remaining top, and the reading, which then
    // includes the demoted ones.
    ShedResult shed(const ShedPolicy& policy, std::int64_t nowMs) override {
        Lease c(pool_);
        // Declared after the lease, so it is destroyed first: a rollback still has its connection.
        Transaction t(*c);
        // Waits until another run has ended. The lock belongs to the transaction, so it must be
        // taken after BEGIN, and both commit and rollback release it.
        c->simple(SHED_LOCK);
        ShedResult result;
        result.skipped += c->run(SHED_STALE, Args() << nowMs << policy.oldestGame).integer(0, 0);
        c->run(SHED_DEMOTE, Args() << top_);
        c->run(SHED_RERANK, Args());
        std::vector<WaitingReplay> queue;
        Result waiting = c->run(SHED_WAITING, Args() << nowMs);
        for (int i = 0; i < waiting.rows(); ++i) {
            // The third value is true for priority 1, a replay sampled by an earlier run; the
            // fourth turns PostgreSQL's text form of a boolean, "t" or "f", into a bool.
            queue.push_back({waiting.integer(i, 0), waiting.integer(i, 1), waiting.integer(i, 2) == 1,
                             waiting.text(i, 3) == "t"});
        }
        // The generator changes with each draw and is shared by all threads calling this store.
        // The lock covers only the planning and is let go before the next round trips.
        std::unique_lock lock(randomMutex_);
        const ShedPlan plan = planShed(queue, policy, random_);
        lock.unlock();
        if (!plan.toSample.empty()) {
            Args keys;
            addKeys(keys, plan.toSample);
            result.sampled = c->run(SHED_SAMPLE, keys).affected();
        }
        if (!plan.toSkip.empty()) {
            Args keys;
            addKeys(keys, plan.toSkip);
            keys << nowMs;
            result.skipped += c->run(SHED_SKIP, keys).affected();
        }
        // Three stale replays and two over the bound add 5 in one step. It is part of the same
        // transaction, so the totals cannot disagree with the rows.
        if (result.skipped > 0) c->run(COUNT_SKIPPED, Args() << result.skipped << nowMs);
        t.commit();
        return result;
    }

    // The statement sets no order, so callers must not rely on one.
    std::vector<std::string> mismatchedNames(std::int64_t game) override {
        Lease c(pool_);
        Result r = c->run(MISMATCHED, Args() << game);
        std::vector<std::string> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
        return out;
    }

    std::string outcome(std::int64_t playerId, std::int64_t game) override {
        Lease c(pool_);
        Result r = c->run(OUTCOME, Args() << playerId << game);
        // An empty string means either that the replay still waits or that there is none.
        return r.rows() ? r.text(0, 0) : std::string();
    }

    // The queue and the totals are read by two statements, each with a snapshot of its own, so a
    // replay decided in between may show up in both.
    ReplayFigures figures() override {
        Lease c(pool_);
        ReplayFigures f;
        Result q = c->run(QUEUE, Args());
        f.waiting = q.integer(0, 0);
        f.waitingTop = q.integer(0, 1);
        f.oldestWaitingMs = q.integer(0, 2);
        f.lastClaimMs = q.integer(0, 3);
        Result totals = c->run(TOTALS, Args());
        for (int i = 0; i < totals.rows(); ++i)
            addTotals(f, totals.text(i, 0), totals.integer(i, 1), totals.integer(i, 2), totals.integer(i, 3));
        return f;
    }

    std::vector<AllTimeRow> verifiedBoard(int limit) override {
        Lease c(pool_);
        Result r = c->run(BOARD, Args() << limit);
        std::vector<AllTimeRow> rows;
        for (int i = 0; i < r.rows(); ++i)
            rows.push_back(AllTimeRow{r.text(i, 0), r.text(i, 1), r.integer(i, 2)});
        return rows;
    }

    std::optional<AllTimeRank> verifiedRank(std::int64_t playerId) override {
        Lease c(pool_);
        Result r = c->run(RANK, Args() << playerId);
        if (r.rows() == 0) return std::nullopt;
        // RANK selects the score first and the rank second, while AllTimeRank takes the rank
        // first. With two players ahead the rank is 3.
        return AllTimeRank{r.integer(0, 1), r.integer(0, 0)};
    }

    VerifiedFigures verifiedFigures(std::int64_t playerId, int recent) override {
        Lease c(pool_);
        // A negative LIMIT is an error in PostgreSQL; 0 gives an empty history.
        Result r = c->run(VERIFIED, Args() << playerId << std::max(recent, 0));
        VerifiedFigures f;
        f.bestScore = r.integer(0, 0);
        f.bestGems = r.integer(0, 1);
        f.recentScores = pg::parseIntArray(r.text(0, 2));
        // The statement picks the newest games, newest first; callers get them oldest first. With
        // games 10 to 14 and recent = 3 it reads 14, 13, 12 and returns 12, 13, 14.
        std::reverse(f.recentScores.begin(), f.recentScores.end());
        return f;
    }

private:
    // Outcomes are counted in shards: verifiers recording at once each update a row of their own.
    static constexpr int SHARDS = 16;

    // Bound to PUT, SHED_DEMOTE and nothing else: how many places of a league count as top.
    const int top_;
    // Drawn once per store, from 0 to 15. Two stores that draw the same shard wait for each
    // other's row lock now and then, but the sums stay right.
    const int shard_ = static_cast<int>(std::random_device{}() % SHARDS);
    pg::Pool pool_;
    // Guards random_.
    std::mutex randomMutex_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace

// Opens no connection, so an unreachable database shows only at the first call. It runs no
// migration either: the tables must exist by then, as they do once openPostgresStorage() has
// returned for the same database.
std::unique_ptr<ReplayStore> openPostgresReplayStore(const std::string& uri, int topEntries) {
    return std::make_unique<PostgresReplayStore>(uri, topEntries);
}

}  // namespace lustrax::server
