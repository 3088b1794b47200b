// lustrax-bench-layout FILE STATE [POSTS [BATCH...]]: what the SQLite file's layout costs, below
// HTTP, on a copy of a seeded database (it is written to): the hot read of "CheckUser" (a player
// by client key, then the totals and newest 50 scores) on one thread, and for each BATCH size
// POSTS score posts of a new game for random players in batches of that size, with the pages each
// post adds to the write-ahead log (emptied before each size, and no checkpoint runs meanwhile, so
// its length is every page the commits wrote) and the time of a batch's commit, its fdatasync
// included (put the copy on the disk the server uses); then the same again with the checkpoints
// the server's writer runs between batches.
//
// STATE is lustrax-bench-seed's state file (name, e-mail, password, key per line).
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server/src/Crypto.h"
#include "server/storage/Storage.h"

using namespace lustrax::server;
using Clock = std::chrono::steady_clock;

namespace {

const int RECENT = 50;
const std::int64_t WAL_FRAME = 4096 + 24;  // a page and its frame header

std::vector<std::string> readKeys(const std::string& state) {
    std::ifstream in(state);
    std::vector<std::string> keys;
    std::string line;
    while (std::getline(in, line)) {
        std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos) keys.push_back(line.substr(tab + 1));
    }
    return keys;
}

std::int64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Copies the log back and cuts it to nothing, through a connection of its own (the storage's
// readers hold no snapshot between calls).
void emptyLog(const std::string& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    std::string error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw StorageError("cannot empty the log of " + file + ": " + error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lustrax-bench-layout FILE STATE [POSTS [BATCH...]]\n");
        return 2;
    }
    try {
        const std::string file = argv[1];
        const int posts = argc > 3 ? std::stoi(argv[3]) : 20000;
        std::vector<int> batches;
        for (int i = 4; i < argc; ++i) batches.push_back(std::stoi(argv[i]));
        if (batches.empty()) batches = {16, 64, 256};
        initCrypto();
        std::vector<std::string> hashes;
        for (const std::string& key : readKeys(argv[2])) hashes.push_back(hashClientKey(key));
        if (hashes.empty()) throw StorageError("no keys in " + std::string(argv[2]));
        auto storage = openStorage("sqlite:" + file);

        // The players in a shuffled order, each read once, as "CheckUser" reads them in a burst.
        std::mt19937_64 rng(7);
        std::shuffle(hashes.begin(), hashes.end(), rng);
        std::vector<std::int64_t> ids;
        ids.reserve(hashes.size());
        std::size_t scores = 0;
        auto started = Clock::now();
        for (const std::string& h : hashes) {
            auto p = storage->findPlayerByKeyHash(h);
            if (!p) throw StorageError("a key of the state file is unknown");
            scores += storage->stats(p->id, RECENT).recentScores.size();
            ids.push_back(p->id);
        }
        double took = seconds(Clock::now() - started);
        std::printf("reads players=%zu per_s=%.0f us_each=%.2f recent_scores_each=%.1f\n", hashes.size(),
                    static_cast<double>(hashes.size()) / took,
                    took * 1e6 / static_cast<double>(hashes.size()),
                    static_cast<double>(scores) / static_cast<double>(hashes.size()));

        // Posts for a game far ahead of any the benchmark plays, a new one per batch size.
        const std::string wal = file + "-wal";
        std::int64_t game = 1'000'000'000;
        for (int batch : batches) {
            // First with the log kept whole (its length is the pages written), then as the
            // server's writer runs: the log copied back after each batch once it is full.
            for (bool checkpointed : {false, true}) {
                std::shuffle(ids.begin(), ids.end(), rng);
                const int n = std::min<int>(posts, static_cast<int>(ids.size()));
                emptyLog(file);
                double commit = 0;
                int batchesRun = 0;
                for (int from = 0; from < n; from += batch) {
                    std::vector<ScoreEntry> entries;
                    for (int i = from; i < std::min(n, from + batch); ++i) {
                        std::int64_t score = 100 + static_cast<std::int64_t>(rng() % 3000);
                        entries.push_back(ScoreEntry{ids[static_cast<std::size_t>(i)], game, score,
                                                     score / 25, static_cast<int>(rng() % 6),
                                                     game * 120000 + i});
                    }
                    auto t0 = Clock::now();
                    storage->recordScores(entries);
                    if (checkpointed) storage->afterScoreBatch();
                    commit += seconds(Clock::now() - t0);
                    ++batchesRun;
                }
                if (checkpointed) {
                    std::printf("posts=%d batch=%d with_checkpoints ms_per_batch=%.3f posts_per_s=%.0f\n", n,
                                batch, commit * 1000 / batchesRun, n / commit);
                } else {
                    std::printf(
                        "posts=%d batch=%d wal_pages_per_post=%.2f ms_per_batch=%.3f posts_per_s=%.0f\n", n,
                        batch, static_cast<double>(fileSize(wal)) / WAL_FRAME / n, commit * 1000 / batchesRun,
                        n / commit);
                }
                ++game;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lustrax-bench-layout: %s\n", e.what());
        return 1;
    }
    return 0;
}
