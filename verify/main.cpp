// lustrax-verify: plays posted games again from their replays and writes each score's outcome
// ("verified" or "mismatch") beside it. A pool of worker processes beside the server, on its
// database (SQLite or PostgreSQL): each one claims the next replay in the queue's order (the top
// entries of every league first, newest game first), replays it through the game's own code on
// the headless engine at full speed, and records the outcome and the CPU time it took. The first
// worker also keeps the queue: within its bound (the rest let go but for a random sample), and
// scores whose replay never came marked "no replay". A worker that dies (a replay it could not
// survive) is started again; the replay it held goes back to the queue when its lease runs out.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/GameData.h"
#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/FontCache.h"
#include "game/Gem.h"
#include "replay/Verification.h"
#include "server/src/Crypto.h"
#include "server/src/Schedule.h"
#include "server/storage/ReplayStore.h"

namespace {

namespace srv = lustrax::server;

struct Settings {
    std::string db, secretFile, assets;
    int workers = 1;
    bool once = false;            // stop when the queue is empty (tests, catching up by hand)
    long long leaseMs = 60'000;   // a claimed replay goes back to the queue after this long
    long long clockOffsetMs = 0;  // as the server's --clock-offset-ms (tests, rehearsals)
    // Replays below the top entries that may wait; a fifth of that room goes to a random sample
    // of what does not fit, so every part of a board can be found out.
    long long queueBound = 20'000;
    double sample = 0.2;
};

// Scores older than this many games are not worth a replay any more (an hour).
constexpr long long KEEP_GAMES = 30;

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(
        stderr,
        "lustrax-verify: %s\n"
        "usage: lustrax-verify --db sqlite:PATH|postgresql://... --secret-file PATH [--assets DIR]\n"
        "                      [--workers N] [--queue-bound N] [--sample F] [--clock-offset-ms N] [--once]\n",
        why.c_str());
    std::exit(2);
}

Settings readSettings(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--once") {
            s.once = true;
            continue;
        }
        if (i + 1 >= argc) usage(flag + " needs a value");
        std::string value = argv[++i];
        if (flag == "--db") {
            s.db = value;
        } else if (flag == "--secret-file") {
            s.secretFile = value;
        } else if (flag == "--assets") {
            s.assets = value;
        } else if (flag == "--workers") {
            s.workers = std::atoi(value.c_str());
            if (s.workers < 1 || s.workers > 256) usage("--workers wants 1 to 256");
        } else if (flag == "--queue-bound") {
            char* end = nullptr;
            s.queueBound = std::strtoll(value.c_str(), &end, 10);
            if (*end || s.queueBound < 1) usage("--queue-bound wants a whole number from 1");
        } else if (flag == "--clock-offset-ms") {
            char* end = nullptr;
            s.clockOffsetMs = std::strtoll(value.c_str(), &end, 10);
            if (*end || value.empty()) usage("--clock-offset-ms wants a whole number");
        } else if (flag == "--sample") {
            char* end = nullptr;
            s.sample = std::strtod(value.c_str(), &end);
            if (*end || !(s.sample >= 0 && s.sample <= 1)) usage("--sample wants a share from 0 to 1");
        } else {
            usage("unknown flag " + flag);
        }
    }
    if (s.assets.empty()) {
        for (const char* dir : {LUSTRAX_DEFAULT_ASSET_DIR, LUSTRAX_INSTALL_ASSET_DIR}) {
            if (s.assets.empty() && std::filesystem::is_directory(dir)) s.assets = dir;
        }
    }
    if (s.db.empty() || s.secretFile.empty()) usage("--db and --secret-file are needed");
    if (s.assets.empty()) usage("no asset folder; name one with --assets");
    return s;
}

long long g_clockOffsetMs = 0;

// The server's clock: which games are current decides what is too old and what lacks a replay.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + g_clockOffsetMs;
}

long long cpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

volatile std::sig_atomic_t g_stop = 0;
extern "C" void onStop(int) { g_stop = 1; }

// One worker: claims, replays, records, until stopped (or the queue is empty with --once). The
// one that keeps the queue also bounds it and marks the scores that never got a replay.
int work(const Settings& s, const srv::Secret& secret, bool keepsQueue) {
    engine::FileUtils::setSearchPaths({s.assets});
    loadAnimation();
    loadData();
    std::unique_ptr<srv::ReplayStore> store = srv::openReplayStore(s.db);
    std::printf("verify: worker %d ready%s\n", static_cast<int>(getpid()),
                keepsQueue ? ", keeping the queue" : "");
    std::fflush(stdout);
    long long lastMarkMs = 0, lastShedMs = 0;
    while (!g_stop) {
        const long long now = nowMs();
        const long long current = srv::cyclePoint(now).game;
        if (keepsQueue && now - lastShedMs >= 2'000) {
            lastShedMs = now;
            const srv::ShedResult shed =
                store->shed(srv::ShedPolicy{s.queueBound, s.sample, current - KEEP_GAMES}, now);
            if (shed.skipped > 0) {
                std::printf("verify: queue over its bound: %lld let go, %lld sampled\n",
                            static_cast<long long>(shed.skipped), static_cast<long long>(shed.sampled));
            }
        }
        // A score whose replay has not come a whole game after its own is "no replay".
        if (keepsQueue && now - lastMarkMs > 10'000) {
            lastMarkMs = now;
            store->markMissing(current - KEEP_GAMES, current - 2, now);
        }
        std::optional<srv::ClaimedReplay> c = store->claim(nowMs(), s.leaseMs);
        if (!c) {
            if (s.once) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            continue;
        }
        PostedScore posted;
        posted.game = c->game;
        posted.boardSeed = srv::boardSeed(secret, c->game);
        posted.playerName = c->playerName;
        posted.score = static_cast<int>(c->score);
        posted.gems = static_cast<int>(c->gems);
        const long long createdGame = srv::cyclePoint(c->createdMs).game;
        posted.maxLevelBonus = levelBonusBound(c->totalScore, (c->game - createdGame + 1) - c->games);
        const long long before = cpuMicros();
        Verification v = verifyReplay(c->stream, posted);
        const long long spent = cpuMicros() - before;
        // A verified score enters the player's verified best and rating with its outcome.
        store->setOutcome(c->playerId, c->game, v.verified ? srv::OUTCOME_VERIFIED : srv::OUTCOME_MISMATCH,
                          v.reason, spent, nowMs());
        std::printf("verify: game %lld player %lld score %lld: %s%s%s (%lld us)\n",
                    static_cast<long long>(c->game), static_cast<long long>(c->playerId),
                    static_cast<long long>(c->score), v.verified ? "verified" : "mismatch",
                    v.verified ? "" : ": ", v.reason.c_str(), spent);
        std::fflush(stdout);
    }
    engine::FontCache::clear();  // the game scenes' labels opened them
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings s = readSettings(argc, argv);
    g_clockOffsetMs = s.clockOffsetMs;
    if (!std::filesystem::is_regular_file(s.secretFile)) usage("no secret file " + s.secretFile);
    srv::initCrypto();
    const srv::Secret secret = srv::Secret::loadOrCreate(s.secretFile);
    engine::setLogSink([](const std::string&) {});  // the game's own log lines are noise here
    // Without SA_RESTART, so that the pool's wait() returns at a stop and passes it on to the
    // workers (std::signal restarts it, and a stopped pool would wait for its workers forever).
    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    if (s.workers == 1) return work(s, secret, true);

    std::vector<pid_t> pool;
    pid_t keeper = -1;  // the worker that keeps the queue
    auto spawn = [&](bool keepsQueue) {
        pid_t pid = fork();
        if (pid == 0) std::_Exit(work(s, secret, keepsQueue));
        if (keepsQueue) keeper = pid;
        return pid;
    };
    for (int i = 0; i < s.workers; ++i) pool.push_back(spawn(i == 0));
    while (!pool.empty()) {
        int status = 0;
        pid_t ended = wait(&status);
        if (ended < 0) {
            if (errno != EINTR) break;
            if (g_stop)
                for (pid_t p : pool) kill(p, SIGTERM);
            continue;
        }
        std::erase(pool, ended);
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!clean && !g_stop) {
            std::fprintf(stderr, "lustrax-verify: a worker ended (%s %d); starting another\n",
                         WIFSIGNALED(status) ? "signal" : "status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            pool.push_back(spawn(ended == keeper));
        }
        if (g_stop)
            for (pid_t p : pool) kill(p, SIGTERM);
    }
    return 0;
}
