// lustrax-claimbench: the queue's side of verification. Fills a database with N posted scores and
// their replays (one game, six leagues, streams of a bot game's size), then W claimers (each a
// store of its own, as the processes of a pool are) claim and record outcomes until the queue is
// empty, the first of them also keeping the queue as lustrax-verify's does. Prints claims per
// second and the time per claim and outcome. The database must be fresh (an empty SQLite file or
// PostgreSQL schema): the figures are of this run's replays alone.
//
//   lustrax-claimbench --db sqlite:PATH|postgresql://... [--replays N] [--claimers W]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "server/storage/ReplayStore.h"
#include "server/storage/Storage.h"

namespace srv = lustrax::server;

namespace {

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string db;
    int replays = 10'000, claimers = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--db")) db = argv[i + 1];
        if (!std::strcmp(argv[i], "--replays")) replays = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--claimers")) claimers = std::clamp(std::atoi(argv[i + 1]), 1, 256);
    }
    if (db.empty()) {
        std::fprintf(
            stderr,
            "usage: lustrax-claimbench --db sqlite:PATH|postgresql://... [--replays N] [--claimers W]\n");
        return 2;
    }
    try {
        auto storage = srv::openStorage(db);
        auto store = srv::openReplayStore(db);
        const std::int64_t game = nowMs() / 120'000;
        const std::string stream(724, 'x');  // a whole bot game's stream on the wire
        std::vector<srv::ScoreEntry> batch;
        std::vector<std::int64_t> ids;
        double t0 = seconds();
        for (int i = 0; i < replays; ++i) {
            auto p = storage->createPlayer(srv::NewPlayer{
                "bench" + std::to_string(i), "b" + std::to_string(i) + "@example.org", "h", "", nowMs()});
            if (!p)
                throw srv::StorageError("player bench" + std::to_string(i) + " exists: use a fresh database");
            ids.push_back(p->id);
            batch.push_back({p->id, game, 1000 + (i * 7919) % 50'000, 100, i % 6, nowMs()});
            if (batch.size() == 500 || i + 1 == replays) {
                storage->recordScores(batch);
                batch.clear();
            }
        }
        for (std::int64_t id : ids) store->put(id, game, stream, nowMs());
        std::printf("filled %d posted scores and replays in %.1f s\n", replays, seconds() - t0);

        std::atomic<long> claimed{0};
        std::vector<double> perClaim(static_cast<std::size_t>(claimers), 0);
        t0 = seconds();
        std::vector<std::thread> threads;
        for (int w = 0; w < claimers; ++w) {
            threads.emplace_back([&, w] {
                auto mine = srv::openReplayStore(db);
                long n = 0;
                double lastShed = 0;
                const double start = seconds();
                for (;;) {
                    if (w == 0 && seconds() - lastShed >= 2) {
                        lastShed = seconds();
                        mine->shed(srv::ShedPolicy{1'000'000, 0.2, game - 30}, nowMs());
                    }
                    auto c = mine->claim(nowMs(), 60'000);
                    if (!c) break;
                    mine->setOutcome(c->playerId, c->game, srv::OUTCOME_VERIFIED, "", 13'000, nowMs());
                    ++n;
                }
                claimed += n;
                perClaim[static_cast<std::size_t>(w)] = n ? (seconds() - start) / static_cast<double>(n) : 0;
            });
        }
        for (auto& t : threads) t.join();
        const double elapsed = seconds() - t0;
        double mean = 0;
        for (double d : perClaim) mean += d / claimers;
        std::printf(
            "%s, %d claimers: %ld claimed in %.2f s: %.0f claims per second, %.2f ms per claim and outcome\n",
            db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL", claimers, claimed.load(), elapsed,
            static_cast<double>(claimed.load()) / elapsed, mean * 1e3);
        const srv::ReplayFigures f = store->figures();
        std::printf("queue %lld, verified %lld\n", static_cast<long long>(f.waiting),
                    static_cast<long long>(f.verified));
        return claimed.load() == replays ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lustrax-claimbench: %s\n", e.what());
        return 1;
    }
}
