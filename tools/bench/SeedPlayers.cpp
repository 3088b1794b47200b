// lustrax-bench-seed DB COUNT PREFIX STATE [HISTORY]: creates COUNT players named PREFIX0.. straight
// in the storage, each with a fresh client key, and writes the load generator's state file (mode
// 0600) so a benchmark measures the game's cycle, not COUNT Argon2id sign-ins. The players get no
// password: they can only use their key.
//
// HISTORY ("MIN-MAX", e.g. "60-200"; "0" or absent for none) gives each player that many past
// games, spread over the last HISTORY_SPAN games and over the leagues, posted game by game as the
// server would have stored them (so one player's scores lie far apart in the file, as they do in
// a real database): a player's figures then cost what they cost for a regular player. The games
// are drawn from the player's number, so seeding the same database again only finds duplicates.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/src/Crypto.h"
#include "server/storage/Storage.h"

using namespace lustrax::server;

namespace {

const int THREADS = 8;
const int HISTORY_SPAN = 1500;   // about 50 hours of 120-second games
const std::size_t BATCH = 4096;  // scores per recordScores call

struct HistoryRange {
    int min = 0;
    int max = 0;
};

HistoryRange parseHistory(const std::string& s) {
    HistoryRange r;
    std::size_t dash = s.find('-');
    r.min = std::stoi(s.substr(0, dash));
    r.max = dash == std::string::npos ? r.min : std::stoi(s.substr(dash + 1));
    if (r.min < 0 || r.max < r.min || r.max > HISTORY_SPAN)
        throw std::invalid_argument("HISTORY must be MIN-MAX with 0 <= MIN <= MAX <= " +
                                    std::to_string(HISTORY_SPAN));
    return r;
}

// The game in play now, as tools/bench/lib.sh counts them (a game starts 26 s into its cycle).
std::int64_t currentGame() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return (ms / 1000 - 26) / 120;
}

// One player's past games: which of the span (sorted, by selection sampling) and their scores.
std::vector<ScoreEntry> pastGames(std::int64_t playerId, int index, HistoryRange range,
                                  std::int64_t firstGame) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ull + 1);
    int count = range.min + static_cast<int>(rng() % static_cast<std::uint64_t>(range.max - range.min + 1));
    int league = static_cast<int>(rng() % 6);
    std::vector<ScoreEntry> games;
    games.reserve(static_cast<std::size_t>(count));
    int needed = count;
    for (int g = 0; g < HISTORY_SPAN && needed > 0; ++g) {
        if (rng() % static_cast<std::uint64_t>(HISTORY_SPAN - g) >= static_cast<std::uint64_t>(needed))
            continue;
        --needed;
        // Now and then a player moves up or down a league.
        if (rng() % 25 == 0) league = std::clamp(league + (rng() % 2 ? 1 : -1), 0, 5);
        ScoreEntry e;
        e.playerId = playerId;
        e.game = firstGame + g;
        e.league = league;
        e.score = 150 + league * 250 + static_cast<std::int64_t>(rng() % 2500);
        e.gems = e.score / 25 + static_cast<std::int64_t>(rng() % 12);
        // Posted in the window after the game's end (second 109 to 129 of its cycle).
        e.postedMs = (e.game * 120 + 26 + 109) * 1000 + static_cast<std::int64_t>(rng() % 20000);
        games.push_back(e);
    }
    return games;
}

// Posts every player's history, game after game (each game's scores in batches), from THREADS
// threads that take the games in turn. Returns the scores accepted.
std::int64_t seedHistory(Storage& storage, const std::vector<std::int64_t>& ids, HistoryRange range) {
    const std::int64_t firstGame = currentGame() - HISTORY_SPAN;
    std::vector<std::vector<ScoreEntry>> byGame(HISTORY_SPAN);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (const ScoreEntry& e : pastGames(ids[i], static_cast<int>(i), range, firstGame))
            byGame[static_cast<std::size_t>(e.game - firstGame)].push_back(e);
    }
    std::atomic<int> next{0};
    std::atomic<std::int64_t> accepted{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            try {
                for (int g = next++; g < HISTORY_SPAN && !failed; g = next++) {
                    auto& all = byGame[static_cast<std::size_t>(g)];
                    for (std::size_t from = 0; from < all.size(); from += BATCH) {
                        std::vector<ScoreEntry> batch(
                            all.begin() + static_cast<std::ptrdiff_t>(from),
                            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + BATCH)));
                        for (RecordResult r : storage.recordScores(batch))
                            if (r == RecordResult::Accepted) ++accepted;
                        // As the server's writer does: the log is copied back between batches,
                        // or it would hold every batch.
                        storage.afterScoreBatch();
                    }
                    std::vector<ScoreEntry>().swap(all);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "lustrax-bench-seed: %s\n", e.what());
                failed = true;
            }
        });
    }
    for (auto& t : threads) t.join();
    if (failed) throw StorageError("the history was not stored");
    return accepted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: lustrax-bench-seed DB COUNT PREFIX STATE [HISTORY (MIN-MAX past games)]\n");
        return 2;
    }
    try {
        const int count = std::stoi(argv[2]);
        const std::string prefix = argv[3];
        const HistoryRange history = parseHistory(argc == 6 ? argv[5] : "0");
        initCrypto();
        auto storage = openStorage(argv[1]);
        std::vector<std::string> keys(static_cast<std::size_t>(count));
        std::vector<std::int64_t> ids(static_cast<std::size_t>(count));
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&] {
                try {
                    for (int i = next++; i < count && !failed; i = next++) {
                        std::string name = prefix + std::to_string(i);
                        auto p =
                            storage->createPlayer(NewPlayer{name, name + "@loadgen.invalid", "-", "", 0});
                        if (!p) p = storage->findPlayerByName(name);
                        if (!p) throw StorageError("cannot create " + name);
                        std::string key = newClientKey();
                        storage->addKeyHash(p->id, hashClientKey(key), 1, 8);
                        keys[static_cast<std::size_t>(i)] = key;
                        ids[static_cast<std::size_t>(i)] = p->id;
                    }
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "lustrax-bench-seed: %s\n", e.what());
                    failed = true;
                }
            });
        }
        for (auto& t : threads) t.join();
        if (failed) return 1;
        if (history.max > 0) {
            std::int64_t stored = seedHistory(*storage, ids, history);
            std::fprintf(stderr, "lustrax-bench-seed: %lld past scores stored (%d-%d per player)\n",
                         static_cast<long long>(stored), history.min, history.max);
        }
        ::umask(077);
        std::ofstream out(argv[4], std::ios::trunc);
        for (int i = 0; i < count; ++i) {
            std::string name = prefix + std::to_string(i);
            out << name << '\t' << name << "@loadgen.invalid\t-\t" << keys[static_cast<std::size_t>(i)]
                << '\n';
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lustrax-bench-seed: %s\n", e.what());
        return 1;
    }
    return 0;
}
