// lustrax-verify: plays posted games again from their replays and writes each score's outcome
// ("verified" or "mismatch") beside it. A pool of worker processes beside the server: each one
// claims the next replay (the newest game's best of every league first), replays it through the
// game's own code on the headless engine at full speed, and records the outcome and the CPU time
// it took. A worker that dies (a replay it could not survive) is started again; the replay it held
// goes back to the queue when its lease runs out.
#include <sys/wait.h>
#include <unistd.h>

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
    bool once = false;           // stop when the queue is empty (tests, catching up by hand)
    long long leaseMs = 60'000;  // a claimed replay goes back to the queue after this long
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(
        stderr,
        "lustrax-verify: %s\n"
        "usage: lustrax-verify --db sqlite:PATH --secret-file PATH --assets DIR [--workers N] [--once]\n",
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
        } else {
            usage("unknown flag " + flag);
        }
    }
    if (s.db.empty() || s.secretFile.empty() || s.assets.empty())
        usage("--db, --secret-file and --assets are needed");
    return s;
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long cpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

volatile std::sig_atomic_t g_stop = 0;
extern "C" void onStop(int) { g_stop = 1; }

// One worker: claims, replays, records, until stopped (or the queue is empty with --once).
int work(const Settings& s, const srv::Secret& secret) {
    engine::FileUtils::setSearchPaths({s.assets});
    loadAnimation();
    loadData();
    std::unique_ptr<srv::ReplayStore> store = srv::openReplayStore(s.db);
    std::unique_ptr<srv::Storage> scores = srv::openStorage(s.db);
    long long lastMarkMs = 0;
    while (!g_stop) {
        // A score whose replay has not come a whole game after its own is "no replay".
        if (nowMs() - lastMarkMs > 10'000) {
            lastMarkMs = nowMs();
            const long long current = srv::cyclePoint(lastMarkMs).game;
            store->markMissing(current - 30, current - 2, lastMarkMs);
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
        store->setOutcome(c->playerId, c->game, v.verified ? srv::OUTCOME_VERIFIED : srv::OUTCOME_MISMATCH,
                          v.reason, spent, nowMs());
        // Only verified scores reach the all-time board.
        if (v.verified) scores->submitAllTimeScore(c->playerId, c->score, nowMs());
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
    if (!std::filesystem::is_regular_file(s.secretFile)) usage("no secret file " + s.secretFile);
    srv::initCrypto();
    const srv::Secret secret = srv::Secret::loadOrCreate(s.secretFile);
    engine::setLogSink([](const std::string&) {});  // the game's own log lines are noise here
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    if (s.workers == 1) return work(s, secret);

    std::vector<pid_t> pool;
    auto spawn = [&] {
        pid_t pid = fork();
        if (pid == 0) std::_Exit(work(s, secret));
        return pid;
    };
    for (int i = 0; i < s.workers; ++i) pool.push_back(spawn());
    while (!pool.empty()) {
        int status = 0;
        pid_t ended = wait(&status);
        if (ended < 0) {
            if (g_stop) {
                for (pid_t p : pool) kill(p, SIGTERM);
                continue;
            }
            break;
        }
        std::erase(pool, ended);
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!clean && !g_stop) {
            std::fprintf(stderr, "lustrax-verify: a worker ended (%s %d); starting another\n",
                         WIFSIGNALED(status) ? "signal" : "status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            pool.push_back(spawn());
        }
        if (g_stop)
            for (pid_t p : pool) kill(p, SIGTERM);
    }
    return 0;
}
