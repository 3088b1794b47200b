// lustrax-replaybench: what verifying a score costs. A bot plays a whole shared game (cycle second
// 26 to its end at 109, a window's uneven 60 Hz frames, powerups, specials and bonus mode) on the
// headless engine while the game scene records its inputs; the stream is then played again N
// times as lustrax-verify does. Prints the stream's size, the CPU time per replay, the games one
// core verifies per second and the players one core of verification carries per 120 s cycle.
//
//   lustrax-replaybench [--replays N] [--seed N] [--assets DIR]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Clock.h"
#include "app/GameData.h"
#include "app/GameState.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/FontCache.h"
#include "game/GameBoardManager.h"
#include "game/Gem.h"
#include "replay/ReplayGame.h"
#include "scenes/GameScene.h"

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Live {
    ReplayStream inputs;
    int score = 0, gems = 0;
};

Live playWholeGame(long seed) {
    engine::HeadlessApp app(640, 1136);
    seedRandom(seed);
    GameBoardManager::getInstance()->callback("{\"s\":\"OK\",\"board\":\"31415926535897932\"}");
    ME->szName = "bench";
    for (int& n : ME->nPowerup) n = 3;
    engine::WallClock::setUtcOffsetMinutes(0);
    engine::WallClock::setFixed(1767261600LL + 26);  // cycle second 26
    engine::Scene* scene = GameScene::createScene();
    app.director()->runWithScene(scene);
    app.step(1, 0);
    auto* game = static_cast<GameScene*>(scene->getChildren().front());
    game->retain();
    float sinceMove = 0;
    for (int frame = 0; frame < 20'000 && !game->isGameOver(); ++frame) {
        const float dt = 1.0f / 60 + static_cast<float>((frame * 7919) % 11) * 3e-4f;
        sinceMove += dt;
        if (game->isGameRunning() && sinceMove >= 0.3f) {
            sinceMove = 0;
            Matrix target;
            for (int x = 0; x < 7 && target.x < 0; x++)
                for (int y = 0; y < 8 && target.x < 0; y++) {
                    Gem* g = game->gemAt(x, y);
                    if (g->getType() != TYPE_NORMAL && g->isTouchable()) target = Matrix(x, y);
                }
            if (target.x < 0 && !game->getSolution().empty()) target = game->getSolution().front();
            if (target.x >= 0) {
                app.touchBegan(posGem[target.x][target.y]);
                app.touchEnded(posGem[target.x][target.y]);
            }
        }
        app.advanceWallClock(dt);
        app.step(1, dt);
    }
    Live live{game->getInputs(), game->getScore(), game->getGemCount()};
    game->release();
    return live;
}

}  // namespace

int main(int argc, char** argv) {
    int replays = 20;
    long seed = 7;
    std::string assets = LUSTRAX_DEFAULT_ASSET_DIR;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--replays")) replays = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--seed")) seed = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--assets")) assets = argv[i + 1];
    }
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::addSearchPath(assets);
    engine::FileUtils::setWritablePath(
        (std::filesystem::temp_directory_path() / "lustrax-replaybench").string());
    loadAnimation();
    loadData();

    const Live live = playWholeGame(seed);
    const std::string wire = encodeReplay(live.inputs);
    std::printf("game: score %d, gems %d, %zu frames, %zu touches, %zu timer seconds\n", live.score,
                live.gems, live.inputs.frameSteps.size(), live.inputs.touches.size(),
                live.inputs.seconds.size());
    std::printf("stream: %zu bytes on the wire (%zu in base64)\n", wire.size(), (wire.size() + 2) / 3 * 4);

    std::vector<double> costs;
    int mismatches = 0;
    for (int i = 0; i < replays; ++i) {
        const double before = cpuSeconds();
        ReplayOutcome again = replayGame(*decodeReplay(wire));
        costs.push_back(cpuSeconds() - before);
        if (!again.ended || again.score != live.score || again.gems != live.gems) ++mismatches;
    }
    std::sort(costs.begin(), costs.end());
    const double median = costs[costs.size() / 2];
    std::printf(
        "replay: %d runs, CPU per game median %.1f ms, fastest %.1f ms, slowest %.1f ms; %d differed\n",
        replays, median * 1e3, costs.front() * 1e3, costs.back() * 1e3, mismatches);
    std::printf("one core: %.1f games verified per second, %.0f players per 120 s cycle\n", 1.0 / median,
                120.0 / median);
    std::fflush(stdout);
    engine::FontCache::clear();  // the game scenes' labels opened them
    return mismatches == 0 ? 0 : 1;
}
