// lustrax-gamebench: runs a busy shared game on the headless engine (a bot crushes a group every
// 0.3 s, specials drop and fire, powerups are placed and used) and prints per-frame CPU time of
// the update (input, ticks, actions) and of the drawing (software renderer) separately, the time
// from launch to the first drawn game frame with every texture loaded, and the peak memory.
//
//   lustrax-gamebench [--seconds S] [--size WxH] [--seed N] [--window] [--shots DIR]
//
// --window draws into an SDL window (OpenGL when the driver has it; run under xvfb-run -a)
// instead of the headless software renderer.
// --shots DIR writes pictures of the board, bonus mode, the specials and every powerup effect.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/Clock.h"
#include "app/GameData.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/base/WallClock.h"
#include "engine/render/Renderer.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "game/GameBoardManager.h"
#include "game/Gem.h"
#include "scenes/GameScene.h"

namespace {

// Counts only the CPU time the calling thread has used, so time it spends blocked, or work that
// other threads do, stays out of the figure. The two fields are joined into milliseconds: 2 s and
// 500000 ns give 2000.5.
double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Real elapsed time. It reads the steady clock, so the fixed engine::WallClock that the game runs
// on has no effect on it.
double sinceMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Keeps every sample of one measured quantity, because the percentiles can only be worked out at
// the end of the run.
struct Stats {
    std::vector<double> samples;
    void add(double v) { samples.push_back(v); }
    // Picks the nearest rank from a sorted copy, so samples stay in frame order. With 3600
    // samples, p = 0.95 gives 0.95 * 3599 + 0.5 = 3419.55, hence index 3419, and p = 1 gives the
    // last index, the maximum. The empty case returns first because size() - 1 would wrap around.
    double percentile(double p) {
        if (samples.empty()) return 0;
        std::vector<double> s = samples;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, static_cast<size_t>(p * (s.size() - 1) + 0.5))];
    }
    double mean() const {
        double sum = 0;
        for (double v : samples) sum += v;
        return samples.empty() ? 0 : sum / samples.size();
    }
};

// A whole multiple of 120, so the kHour + 30 used below is second 30 of a cycle.
const long long kHour = 1767261600;  // 2026-01-01 10:00:00 UTC: cycle second 0 + 120 k

GameScene* runningGame(engine::HeadlessApp& app) { return app.findByType<GameScene>(); }

// Called after loadData, so these values are the ones the run starts with. shots() sets the counts
// to 0 again before its hint picture.
void setupPlayer() {
    ME->szName = "bench";
    for (int& n : ME->nPowerup) n = 40;
    g_vPowerUp.clear();
}

// Steps one frame, touch ended included, and draws it into the offscreen picture.
void stepAndShot(engine::HeadlessApp& app, const std::string& dir, const char* name, float seconds) {
    // The length of this step picks the moment of an effect that the picture catches, so callers
    // pass a value suited to each effect.
    app.advance(seconds, 1.0f / 60);
    std::string path = dir + "/" + name + ".png";
    bool ok = app.renderToPng(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
}

// Lays a 2 by 2 pattern of colour values 0 to 3: (0,0) is 0, (1,0) is 1, (0,1) is 2 and (1,1) is
// 3, then it repeats. No gem has the colour of the one beside, above or below it, so the groups
// painted afterwards have a known shape. Every cell must hold a gem, as gemAt's result is used
// unchecked.
void paintTiles(GameScene* game) {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            game->gemAt(x, y)->changeColor(static_cast<GemColor>((x % 2) + 2 * (y % 2)));
}

// Starts a new game and steps it until it reports that it is running, for at most 300 steps of
// 0.01 s, which is 3 s of game time. The result is null when the game has not started by then.
GameScene* freshGame(engine::HeadlessApp& app) {
    // The clock goes back to second 30 before the scene is created, so a picture does not depend
    // on how much game time the earlier ones used up.
    app.setWallClock(kHour + 30);
    app.director()->replaceScene(GameScene::createScene());
    for (int i = 0; i < 300; i++) {
        app.step(1, 0.01f);
        GameScene* g = runningGame(app);
        if (g && g->isGameRunning()) {
            app.advance(0.3f, 0.01f);
            return g;
        }
    }
    return nullptr;
}

// Sets up each situation directly on the board instead of waiting for play to reach it. The bonus
// picture goes on with the first game; the later ones start a new game, so no effect is left over
// from the picture before. A picture that cannot be written is only printed as FAILED by
// stepAndShot and does not change the status.
int shots(engine::HeadlessApp& app, const std::string& dir) {
    GameScene* game = freshGame(app);
    if (!game) return 1;
    stepAndShot(app, dir, "board", 0.1f);

    // Bonus mode with a crush in fire mode.
    game->showFlame();
    // Paint first, then place the group: the pattern covers the whole board and would wipe out the
    // three pink gems at (3,3) to (3,5). The touch goes to the middle one.
    paintTiles(game);
    for (int y = 3; y <= 5; y++) game->gemAt(3, y)->changeColor(COLOR_PINK);
    app.touchBegan(posGem[3][4]);
    stepAndShot(app, dir, "bonus", 0.15f);

    const struct {
        GemSpecial kind;
        const char* name;
    } specials[] = {{SPECIAL_FIREBALL, "fireball"}, {SPECIAL_PLASMA, "plasma"}};
    for (auto s : specials) {
        game = freshGame(app);
        Gem* g = game->gemAt(3, 4);
        // The gem already on the board is turned into a special before the touch, so the picture
        // does not depend on one dropping.
        g->setType(TYPE_SPECIAL);
        g->setSpecial(s.kind);
        app.touchBegan(posGem[3][4]);
        stepAndShot(app, dir, s.name, 0.15f);
    }

    // Indexed by the same number that is cast to GemPowerUp below, so the order must follow the
    // values 0 to 3 of that enum.
    const char* names[4] = {"powerup_bomb", "powerup_color", "powerup_blackHole", "powerup_sort"};
    for (int kind = 0; kind < 4; kind++) {
        game = freshGame(app);
        paintTiles(game);
        for (int y = 3; y <= 5; y++) game->gemAt(3, y)->changeColor(COLOR_PINK);
        // Two lone pink gems away from the column, so the board also has pink gems outside the
        // group next to the powerup.
        game->gemAt(5, 1)->changeColor(COLOR_PINK);
        game->gemAt(1, 6)->changeColor(COLOR_PINK);
        Gem* p = game->gemAt(3, 3);
        p->setType(TYPE_POWERUP);
        p->setPowerUp(static_cast<GemPowerUp>(kind));
        // Two pictures per powerup: the gem lying on the board before the touch, then its effect.
        // Kind 2 is shown 0.2 s after the touch, the others after 0.12 s.
        stepAndShot(app, dir, (std::string(names[kind]) + "_gem").c_str(), 0.05f);
        app.touchBegan(posGem[3][3]);
        stepAndShot(app, dir, names[kind], kind == 2 ? 0.2f : 0.12f);
    }

    // No powerups queued: a placement is a board change and would restart the hint timer.
    for (int& n : ME->nPowerup) n = 0;
    game = freshGame(app);
    game->checkSolution();
    stepAndShot(app, dir, "hint", 6.3f);
    return 0;
}

// Where frames are drawn: the headless offscreen surface (software renderer) or a window.
struct Backend {
    // main sets exactly one of the two pointers. renderer() tries headless first and otherwise
    // dereferences window, so a Backend with neither set must not be used.
    engine::HeadlessApp* headless = nullptr;
    engine::SdlApp* window = nullptr;

    engine::Renderer& renderer() { return headless ? headless->renderer() : *window->renderer(); }
    // Takes a world position such as posGem holds and converts it, because the director's queue
    // works in view coordinates. The touch is only queued here; the next mainLoop handles it,
    // which puts its cost into the update figure.
    void touch(const engine::Vec2& world, bool began) {
        engine::Vec2 view = engine::Node::convertWorldToView(world);
        engine::Director::getInstance()->queueTouch(
            began ? engine::TouchPhase::Began : engine::TouchPhase::Ended, 0, view);
    }
    // Drawing and, for a window, showing the picture (the GPU work is flushed there).
    void draw() {
        engine::Director::getInstance()->drawScene(renderer());
        if (window) SDL_RenderPresent(window->sdlRenderer());
    }
};

// Plays the game with a simple bot and times update and drawing separately for each frame. launch
// is taken at the top of main, so the two start-up figures include loading the data and opening
// the backend.
int benchmark(Backend& backend, float seconds, int width, int height,
              std::chrono::steady_clock::time_point launch) {
    engine::Director* director = engine::Director::getInstance();
    director->runWithScene(GameScene::createScene());
    director->mainLoop(1.0f / 60, nullptr);  // the scene enters
    backend.draw();
    double firstFrame = sinceMs(launch);
    // Relies on GameScene being the first child of the scene that createScene returns; the cast
    // does not check it.
    GameScene* game = static_cast<GameScene*>(director->getRunningScene()->getChildren().front());
    while (!game->isGameRunning()) director->mainLoop(0.01f, nullptr);
    double playable = sinceMs(launch);

    Stats update, drawCpu, drawWall;
    int frames = static_cast<int>(seconds * 60);
    int moves = 0;
    // Starts at the same instant main fixed the clock to, so the game sees no jump when the loop
    // takes over.
    long long wallMs = (kHour + 30) * 1000LL;
    for (int f = 0; f < frames; f++) {
        if (director->getRunningScene() == nullptr) break;
        // 18 frames at 60 per second make one bot turn every 0.3 s.
        if (f % 18 == 0 && game->isGameRunning()) {
            // One bot move: a special or powerup gem every other move, else the solution.
            Matrix target;
            // A negative x means that no target has been found yet, and it is also what ends both
            // loops at the first match. On odd turns the search is skipped, so ordinary groups get
            // crushed too and the specials are not all used up at once.
            if (moves % 2 == 0)
                for (int x = 0; x < 7 && target.x < 0; x++)
                    for (int y = 0; y < 8 && target.x < 0; y++) {
                        Gem* g = game->gemAt(x, y);
                        if (g && g->getType() != TYPE_NORMAL && g->isTouchable()) target = Matrix(x, y);
                    }
            if (target.x < 0 && !game->getSolution().empty()) target = game->getSolution().front();
            if (target.x >= 0) backend.touch(posGem[target.x][target.y], true);
            // Counted even when there was nothing to touch, so the next turn still switches
            // between specials and the solution.
            moves++;
        }
        // Releases the touch one frame after the press, so the press has been through a full
        // update before it ends.
        if (f % 18 == 1) backend.touch(engine::Vec2(1, 1), false);
        if (f % 180 == 0) game->setEnergy(100);  // a special every 3 s
        // Integer division gives 16 ms a frame: the default 3600 frames move the clock by 57.6 s,
        // from cycle second 30 to 87.6.
        wallMs += 1000 / 60;
        engine::WallClock::setFixedMillis(wallMs);
        // Window events are drained before the first time stamp, so handling them counts neither
        // as update nor as drawing.
        if (backend.window) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) backend.window->handleEvent(e);
        }
        double t0 = threadCpuMs();
        director->mainLoop(1.0f / 60, nullptr);
        double t1 = threadCpuMs();
        // Taken next to t1 so that wall and CPU time cover the same drawing. Wall time is the
        // larger one when the thread waits, for example for the graphics driver.
        auto w1 = std::chrono::steady_clock::now();
        backend.draw();
        double t2 = threadCpuMs();
        update.add(t1 - t0);
        drawCpu.add(t2 - t1);
        drawWall.add(sinceMs(w1));
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const char* how = backend.window ? "window" : "headless software renderer";
    if (backend.window) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(backend.window->sdlRenderer(), &info) == 0) how = info.name;
    }
    std::printf("renderer: %s, %dx%d\n", how, width, height);
    std::printf("frames %zu, bot moves %d, score %d\n", update.samples.size(), moves, game->getScore());
    auto line = [](const char* name, Stats& st) {
        std::printf("%-22s mean %.3f  p50 %.3f  p95 %.3f  p99 %.3f  max %.3f ms\n", name, st.mean(),
                    st.percentile(0.5), st.percentile(0.95), st.percentile(0.99), st.percentile(1));
    };
    line("update (CPU):", update);
    line("draw (CPU):", drawCpu);
    line("draw (wall):", drawWall);
    std::printf("launch to first game frame (textures loaded): %.1f ms; to the dealt board: %.1f ms\n",
                firstFrame, playable);
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024.
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto launch = std::chrono::steady_clock::now();
    float seconds = 60;
    int width = 640, height = 1136;
    long seed = 1;
    bool windowed = false;
    std::string shotDir;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option that needs a value matches only when one follows. "--seconds" as the last
        // argument therefore falls through to the usage text and status 2.
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::strtof(argv[++i], nullptr);
        else if (a == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--shots" && i + 1 < argc)
            shotDir = argv[++i];
        else if (a == "--window")
            windowed = true;
        else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--size WxH] [--seed N] [--window] [--shots DIR]\n",
                         argv[0]);
            return 2;
        }
    }

    const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
    engine::FileUtils::addSearchPath(assets ? assets : LUSTRAX_DEFAULT_ASSET_DIR);
    std::string temp =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/lustrax-gamebench";
    engine::FileUtils::setWritablePath(temp);
    engine::KeyValueStore::shared().open(temp + "/store.sqlite");

    int status = 0;
    {
        // Both apps live in this inner block, so they are destroyed before FontCache::clear() runs
        // below.
        std::unique_ptr<engine::HeadlessApp> headless;
        std::unique_ptr<engine::SdlApp> window;
        Backend backend;
        // --shots wins over --window, because shots() writes its pictures through the HeadlessApp.
        if (windowed && shotDir.empty()) {
            window = std::make_unique<engine::SdlApp>();
            engine::WindowConfig config;
            config.title = "lustrax-gamebench";
            config.width = width;
            config.height = height;
            // With vsync, presenting a frame would wait for the display, and the wall time of
            // drawing would show the refresh rate instead of the work.
            config.vsync = false;
            config.audio = false;
            config.resizable = false;
            std::string error;
            if (!window->open(config, &error)) {
                std::fprintf(stderr, "lustrax-gamebench: cannot open a window (%s)\n", error.c_str());
                return 1;
            }
            engine::Director::getInstance()->setVisibleSize(engine::Size(float(width), float(height)));
            backend.window = window.get();
        } else {
            headless =
                std::make_unique<engine::HeadlessApp>(static_cast<float>(width), static_cast<float>(height));
            backend.headless = headless.get();
        }
        // Fixed before any data is loaded or a scene created, so everything that reads this clock
        // sees cycle second 30 from the start.
        engine::WallClock::setFixedMillis((kHour + 30) * 1000LL);
        loadAnimation();
        loadData();
        seedRandom(seed);
        setupPlayer();
        // Stands in for the server's reply to GetGame. The 17 seed digits begin at offset 19 of
        // the text, the layout lustrax-loadgen checks for, so the space after the colon matters.
        GameBoardManager::getInstance()->callback("{\"s\":\"OK\",\"seed\": \"31415926535897932\"}");

        if (!shotDir.empty())
            status = shots(*headless, shotDir);
        else
            status = benchmark(backend, seconds, width, height, launch);
        // Resets the director while the app, and with it the renderer, still exists.
        engine::Director::getInstance()->reset();
    }
    engine::FontCache::clear();
    return status;
}
