// The browser build in headless Chromium (driven by chromedriver), served at /play/ by a real
// lustrax-server: the page draws the game's screens as the native client does, the browser's
// storage keeps the player across a reload, and the game reaches the page's own server through
// fetch(); a game played in the browser posts its replay, which the native replay code and
// lustrax-verify play again to the same score and gems. Runs when scripts/test has built the
// page (LUSTRAX_WEB_PAGE) and Chromium and chromedriver are installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "app/GameData.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/FontCache.h"
#include "game/Gem.h"
#include "game/replay/ReplayStream.h"
#include "replay/ReplayGame.h"
#include "scenes/ResultRules.h"
#include "server/storage/ReplayStore.h"
#include "tests/desktop/Pictures.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/web/WebDriver.h"

using namespace std::chrono_literals;

namespace {

// Runs a program (argv[0] looked up on PATH) with its output into `logFile`; the exit status.
int run(std::vector<std::string> argv, const std::string& logFile) {
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE* log = std::fopen(logFile.c_str(), "w")) {
            dup2(fileno(log), 1);
            dup2(fileno(log), 2);
        }
        execvp(cargv[0], cargv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool onPath(const std::string& program) {
    return run({"sh", "-c", "command -v " + program}, "/dev/null") == 0;
}

// `text` as a JavaScript string literal.
std::string jsString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// A script that is true once the game's log has a line starting with `prefix`.
std::string logHas(const std::string& prefix) {
    return "return (window.lustraxLog || []).some((l) => l.startsWith(" + jsString(prefix) + "));";
}

class BrowserPage : public ::testing::Test {
protected:
    void SetUp() override {
        page_ = std::getenv("LUSTRAX_WEB_PAGE") ? std::getenv("LUSTRAX_WEB_PAGE") : "";
        if (page_.empty()) GTEST_SKIP() << "no browser page built (scripts/test builds one with emscripten)";
        if (!onPath("chromium") || !onPath("chromedriver"))
            GTEST_SKIP() << "chromium or chromedriver is not installed";
        browser_ = std::make_unique<webtest::WebDriver>(dir_.path(), 640, 1136);
        ASSERT_TRUE(browser_->ok()) << browser_->error() << "\n"
                                    << testsupport::readAll(dir_ / "chromedriver.log");
    }

    // The server, its clock at this cycle second now, serving the page.
    void startServer(int cycleSecond) {
        server_ = std::make_unique<lxtest::ServerProcess>(
            "sqlite:" + (dir_ / "server.sqlite"), dir_ / "server.secret",
            lxtest::offsetForSecond(cycleSecond), std::vector<std::string>{"--play-dir", page_});
        ASSERT_TRUE(server_->running()) << testsupport::readAll(server_->logPath());
    }
    std::string configUrl() const {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + "/client/ggs";
    }

    std::string url(const std::string& query = "") const {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + "/play/" + query;
    }
    // The game's log so far, one line each.
    std::string gameLog() {
        rapidjson::Document text;
        text.Parse(browser_->run("return (window.lustraxLog || []).join('\\n');").c_str());
        return text.IsString() ? std::string(text.GetString(), text.GetStringLength()) : "";
    }

    desktoptest::Picture browserPicture(const std::string& name) {
        const std::string file = dir_.write(name, browser_->screenshot());
        return desktoptest::loadPng(file);
    }

    // The browser's own account of its frames, its bot and its score.
    static std::string pacing(const std::string& log) {
        std::istringstream lines(log);
        std::string out, line;
        while (std::getline(lines, line))
            if (line.rfind("WebApp:", 0) == 0 || line.rfind("Bot ", 0) == 0 ||
                line.find("PostScore") != std::string::npos || line.find("Score posted") != std::string::npos)
                out += line + "\n";
        return out;
    }

    // The server's access lines of the score posts and the results asked for, to tell who was late.
    std::string scoreTraffic() const {
        std::istringstream log(testsupport::readAll(server_->logPath()));
        std::string out, line;
        while (std::getline(log, line))
            if (line.find("op=PostScore") != std::string::npos ||
                line.find("op=GetResults") != std::string::npos)
                out += line + "\n";
        return out;
    }

    std::string page_;
    testsupport::TempDir dir_{"lustrax-web"};

    // Screenshots of the page until one matches `picture` within the renderer tolerance (or
    // `limit` passes); the closest difference seen.
    desktoptest::Difference closestTo(const desktoptest::Picture& picture, std::chrono::seconds limit) {
        desktoptest::Difference best{255, 1};
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            const desktoptest::Picture shot = browserPicture("browser.png");
            EXPECT_EQ(shot.width, 640);
            EXPECT_EQ(shot.height, 1136);
            const desktoptest::Difference d = desktoptest::compare(shot, picture);
            if (d.meanLevel < best.meanLevel) best = d;
            if (withinTolerance(best)) break;
            std::this_thread::sleep_for(250ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return best;
    }
    static bool withinTolerance(const desktoptest::Difference& d) {
        return d.meanLevel < 2.0 && d.farPixels < 0.02;
    }
    std::unique_ptr<lxtest::ServerProcess> server_;
    std::unique_ptr<webtest::WebDriver> browser_;
};

TEST_F(BrowserPage, LoadsDrawsTheHomeScreenAsTheNativeClientAndKeepsThePlayerAcrossAReload) {
    ASSERT_NO_FATAL_FAILURE(startServer(40));
    ASSERT_TRUE(browser_->open(url())) << browser_->error();
    ASSERT_TRUE(browser_->waitFor(logHas("WebApp: first frame"), 30s)) << gameLog();
    EXPECT_EQ(browser_->run(logHas("Page: ")), "false") << "the page reported a problem\n" << gameLog();
    EXPECT_EQ(browser_->run(logHas("KeyValueStore: 0 values from the browser's storage")), "true")
        << gameLog();

    // The native client against the same server, ten seconds in: the home screen.
    const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
    ASSERT_TRUE(assets);
    const std::string native = dir_ / "native.png";
    ASSERT_EQ(run({LUSTRAX_EXE, "--headless", "--assets", assets, "--data-dir", dir_ / "native-data",
                   "--config-url", configUrl(), "--frames", "600", "--screenshot", native},
                  dir_ / "native.log"),
              0)
        << testsupport::readAll(dir_ / "native.log");
    const desktoptest::Picture home = desktoptest::loadPng(native);
    ASSERT_TRUE(home.valid());

    // The browser shows the same screen (the countdown line may be a second apart), through the
    // same drawing code on WebGL.
    const desktoptest::Difference d = closestTo(home, 30s);
    std::printf("browser vs native home screen: mean %.3f levels, %.3f%% of pixels off by more than 24\n",
                d.meanLevel, d.farPixels * 100);
    EXPECT_TRUE(withinTolerance(d)) << gameLog();

    // A reload finds what the first visit stored.
    ASSERT_TRUE(browser_->reload()) << browser_->error();
    ASSERT_TRUE(browser_->waitFor(logHas("KeyValueStore: "), 30s)) << gameLog();
    static const std::regex restored(R"(KeyValueStore: ([0-9]+) values from the browser's storage)");
    const std::string line =
        browser_->run("return (window.lustraxLog || []).find((l) => l.startsWith('KeyValueStore: '));");
    std::smatch m;
    const std::string text = line.size() > 2 ? line.substr(1, line.size() - 2) : line;
    ASSERT_TRUE(std::regex_match(text, m, restored)) << line;
    EXPECT_GT(std::stoi(m[1]), 0) << "the first visit's values are gone";
}

TEST_F(BrowserPage, TheGameReachesThePagesOwnServerThroughFetch) {
    ASSERT_NO_FATAL_FAILURE(startServer(40));
    // "start=game" fetches the configuration and the running game's board from the page's origin,
    // whatever URLs the configuration lists.
    ASSERT_TRUE(browser_->open(url("?start=game"))) << browser_->error();
    EXPECT_TRUE(browser_->waitFor(logHas("WebApp: first frame"), 30s)) << gameLog();
    EXPECT_TRUE(browser_->waitFor(logHas("Random Value: "), 30s)) << gameLog();
    EXPECT_EQ(browser_->run(logHas("Direct start: no configuration")), "false") << gameLog();
    server_->stop();
    const std::string log = testsupport::readAll(server_->logPath());
    for (const char* op : {"op=page status=200", "op=config status=200", "op=GetGame status=200"})
        EXPECT_NE(log.find(op), std::string::npos) << op << "\n" << log;
}

TEST_F(BrowserPage, DealsTheBoardTheNativeClientDealsForTheSameGame) {
    ASSERT_NO_FATAL_FAILURE(startServer(40));
    // The native client goes straight into the running game and is pictured four seconds in: the
    // board dealt, before the idle hint.
    const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
    ASSERT_TRUE(assets);
    const std::string native = dir_ / "native-board.png";
    ASSERT_EQ(run({LUSTRAX_EXE, "--headless", "--assets", assets, "--data-dir", dir_ / "native-data",
                   "--config-url", configUrl(), "--start", "game", "--frames", "240", "--screenshot", native},
                  dir_ / "native.log"),
              0)
        << testsupport::readAll(dir_ / "native.log");
    const desktoptest::Picture board = desktoptest::loadPng(native);
    ASSERT_TRUE(board.valid());

    ASSERT_TRUE(browser_->open(url("?start=game"))) << browser_->error();
    ASSERT_TRUE(browser_->waitFor(logHas("Random Value: "), 30s)) << gameLog();
    // The same seed deals the same gems; the clock line may be a second apart.
    const desktoptest::Difference d = closestTo(board, 20s);
    std::printf(
        "browser vs native board at the deal: mean %.3f levels, %.3f%% of pixels off by more than 24\n",
        d.meanLevel, d.farPixels * 100);
    EXPECT_TRUE(withinTolerance(d)) << gameLog();
}

TEST_F(BrowserPage, TheSignInDialogTakesAVirtualKeyboardsTextAndAPhysicalKeyboardsKeysOnce) {
    ASSERT_NO_FATAL_FAILURE(startServer(40));
    ASSERT_TRUE(browser_->open(url())) << browser_->error();
    // A new player's first start shows the tutorial (OK on each of its pages), then the sign-in
    // scene (purple): the agreement, then Sign in.
    ASSERT_TRUE(browser_->waitFor(logHas("response:{\"s\":\"OK\",\"CheckUser\""), 30s)) << gameLog();
    bool signInScene = false;
    for (auto until = std::chrono::steady_clock::now() + 40s;
         !signInScene && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(500ms)) {
        const desktoptest::Picture shot = browserPicture("sign-in.png");
        const uint8_t* corner = shot.valid() ? shot.at(20, 20) : nullptr;
        signInScene = corner && corner[2] > 40 && corner[0] > corner[1];  // purple, not the tutorial's teal
        if (!signInScene && corner && corner[1] > 40) browser_->click(320, 1030);  // the tutorial's OK
    }
    ASSERT_TRUE(signInScene) << gameLog();
    std::this_thread::sleep_for(1500ms);  // the slide
    ASSERT_TRUE(browser_->click(484, 770)) << browser_->error();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(browser_->click(320, 904)) << browser_->error();
    // The dialog opens its first field: the hidden input that calls up a phone's keyboard has the focus.
    ASSERT_TRUE(browser_->waitFor("return document.activeElement === Module.lxKeyboard;", 10s)) << gameLog();

    // What a virtual keyboard sends: input events with no key behind them, and its backspace.
    auto virtualKeyboard = [this](const std::string& text) {
        return browser_->run("const field = Module.lxKeyboard; for (const c of " + jsString(text) +
                             ") { field.value = ' ' + c; field.dispatchEvent(new InputEvent('input', "
                             "{data: c, inputType: 'insertText'})); } return true;");
    };
    EXPECT_EQ(virtualKeyboard("Kim Keyx"), "true");
    EXPECT_EQ(browser_->run("const field = Module.lxKeyboard; field.value = ''; field.dispatchEvent(new "
                            "InputEvent('input', {inputType: 'deleteContentBackward'})); return true;"),
              "true");
    // A physical keyboard's keys, which SDL reads itself; Enter goes on to the next field.
    // (A moment after each Enter, as a person types: the next field opens in the next frame.)
    ASSERT_TRUE(browser_->pressKeys("\ue007")) << browser_->error();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(browser_->pressKeys("kim@example.org")) << browser_->error();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(browser_->pressKeys("\ue007")) << browser_->error();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(virtualKeyboard("kims password"), "true");
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(browser_->pressKeys("\ue007")) << browser_->error();  // Enter in the password signs in

    EXPECT_TRUE(browser_->waitFor(logHas("Google+ Login Success, Signing up now: Username-Kim Key, "
                                         "Email-kim@example.org,"),
                                  20s))
        << gameLog();
}

TEST_F(BrowserPage, TheBrowsersBotAndANativeBotPlayOneGameAndSeeTheSameInstantLeaderboard) {
    // Cycle second 70: time for both to start, make their accounts and join (until 107); the game
    // ends at 109 and its results come at 130, a minute from here.
    ASSERT_NO_FATAL_FAILURE(startServer(70));
    testsupport::ChildProcess native(
        {LUSTRAX_EXE, "--headless", "--bot", "Native Nia", "--cycles", "1", "--data-dir", dir_ / "native",
         "--config-url", configUrl()},
        testsupport::environmentWith({"LUSTRAX_BOT_EMAIL=nia@example.org",
                                      "LUSTRAX_BOT_PASSWORD=native nia's password", "SDL_AUDIODRIVER=dummy"},
                                     {"LUSTRAX_"}),
        dir_ / "native.out", dir_ / "native.err");
    ASSERT_TRUE(native.started());
    ASSERT_TRUE(browser_->open(url("?bot=Web%20Wes#email=wes%40example.org&password=web%20wes%20password")))
        << browser_->error();

    const std::string over =
        "return (window.lustraxLog || []).some((l) => l.startsWith('Bot Web Wes: done') || "
        "l.startsWith('Bot Web Wes: failed'));";
    ASSERT_TRUE(browser_->waitFor(over, 150s)) << gameLog();
    const std::string log = gameLog();
    EXPECT_NE(log.find("Bot Web Wes: game 1 started"), std::string::npos) << log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        log, m, std::regex("Bot Web Wes: done[^\\n]*last instant leaderboard: ([^\\n\"]*)")))
        << log;
    const std::string inBrowser = m[1];

    ASSERT_TRUE(native.waitFor(
        [](const std::string& out, const std::string&) {
            return out.find("last instant leaderboard:") != std::string::npos;
        },
        60'000))
        << native.out() << native.err();
    EXPECT_EQ(native.stop(), 0) << native.err();
    const std::string nativeOut = native.out();
    ASSERT_TRUE(std::regex_search(nativeOut, m, std::regex("last instant leaderboard: ([^\\n]*)")));
    const std::string inNative = m[1];
    std::printf("the browser sees: %s\nthe native client sees: %s\n", inBrowser.c_str(), inNative.c_str());
    for (const char* name : {"Web Wes", "Native Nia"})
        EXPECT_NE(inBrowser.find(name), std::string::npos) << name;
    EXPECT_EQ(inNative, inBrowser) << scoreTraffic() << pacing(log);
}

TEST_F(BrowserPage, AGamePlayedInTheBrowserReplaysNativelyToItsPostedScoreAndGems) {
    // A phone's screen: the canvas scaled down by the page's style sheet, taps as touch events.
    browser_.reset();
    std::filesystem::create_directories(dir_ / "phone");
    browser_ = std::make_unique<webtest::WebDriver>(dir_ / "phone", 360, 640, true);
    ASSERT_TRUE(browser_->ok()) << browser_->error();
    // Cycle second 60: time to make the account and join, then most of a minute of play.
    ASSERT_NO_FATAL_FAILURE(startServer(60));
    ASSERT_TRUE(browser_->open(url("?bot=Web%20Vic#email=vic%40example.org&password=web%20vic%20password")))
        << browser_->error();
    ASSERT_TRUE(browser_->waitFor(logHas("Bot Web Vic: game 1 started"), 90s)) << gameLog();
    std::this_thread::sleep_for(4s);  // the deal

    // Beside the bot's moves, a finger's taps on the board (away from the gems' centres, where
    // the bot touches), and a stall of the page in the middle, as a busy phone gives: the frame
    // after it is a long one, and the game's clock has moved on by seconds.
    rapidjson::Document box;
    box.Parse(browser_
                  ->run("const r = Module.canvas.getBoundingClientRect(); "
                        "return [r.left, r.top, r.width, r.height];")
                  .c_str());
    ASSERT_TRUE(box.IsArray() && box.Size() == 4);
    const double left = box[0].GetDouble(), top = box[1].GetDouble();
    const double scaleX = box[2].GetDouble() / 640, scaleY = box[3].GetDouble() / 1136;
    std::vector<std::pair<int, int>> tapped;  // in CSS pixels
    auto tapDesign = [&](double x, double y) {
        const int cx = static_cast<int>(std::lround(left + x * scaleX)),
                  cy = static_cast<int>(std::lround(top + y * scaleY));
        ASSERT_TRUE(browser_->tap(cx, cy)) << browser_->error();
        tapped.emplace_back(cx, cy);
        std::this_thread::sleep_for(300ms);
    };
    for (auto [x, y] : {std::pair{110, 450}, {280, 620}, {450, 760}, {530, 500}}) tapDesign(x, y);
    EXPECT_EQ(browser_->run("const end = performance.now() + 3000; while (performance.now() < end) {} "
                            "return true;"),
              "true");
    for (auto [x, y] : {std::pair{200, 700}, {360, 450}, {110, 800}, {450, 560}}) tapDesign(x, y);

    // The replay follows the score once the server has it.
    ASSERT_TRUE(browser_->waitFor(logHas("PostReplay: "), 120s)) << gameLog();
    const std::string log = gameLog();
    ASSERT_NE(log.find("PostReplay: the game's replay arrived"), std::string::npos) << log;
    EXPECT_EQ(server_->stop(), 0);

    // The stream as the server keeps it, with what was posted beside it; let go again at once,
    // for lustrax-verify.
    const std::string db = "sqlite:" + (dir_ / "server.sqlite");
    const auto nowMs = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    std::optional<lustrax::server::ClaimedReplay> kept =
        lustrax::server::openReplayStore(db)->claim(nowMs(), 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->playerName, "Web Vic");
    EXPECT_GT(kept->score, 0) << "the bot crushed groups";
    std::string error;
    const std::optional<ReplayStream> stream = decodeReplay(kept->stream, &error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->game, kept->game);
    EXPECT_EQ(stream->boardSeed.size(), 17u) << "dealt from the server's seed";
    EXPECT_GT(stream->touches.size(), 20u);
    // Every tap is in the stream where it was made (within the rounding of CSS pixels).
    for (auto [cx, cy] : tapped) {
        const double x = (cx - left) / scaleX, y = (cy - top) / scaleY;
        const bool found =
            std::any_of(stream->touches.begin(), stream->touches.end(), [&](const ReplayTouch& t) {
                return std::abs(t.x / 16.0 - x) < 2.5 && std::abs(t.y / 16.0 - y) < 2.5;
            });
        EXPECT_TRUE(found) << "the tap at design point " << x << ", " << y;
    }
    // The stall: a frame as long as the engine gives, and the timer's seconds jumping.
    EXPECT_NE(std::find(stream->frameSteps.begin(), stream->frameSteps.end(), 0.25f),
              stream->frameSteps.end());
    bool jumped = false;
    for (size_t i = 1; i < stream->seconds.size(); ++i)
        jumped |= stream->seconds[i].correctedSecond - stream->seconds[i - 1].correctedSecond >= 2;
    EXPECT_TRUE(jumped);
    std::printf("browser game: %zu frames, %zu touches, %zu timer seconds; stream %zu bytes\n",
                stream->frameSteps.size(), stream->touches.size(), stream->seconds.size(),
                kept->stream.size());

    // The native replay code plays it to the posted score and gems, drawn or not, every time.
    const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
    ASSERT_TRUE(assets);
    engine::FileUtils::setSearchPaths({assets});
    loadAnimation();
    loadData();
    for (int run = 0; run < 3; ++run) {
        const bool draw = run == 1;
        const auto started = std::chrono::steady_clock::now();
        const ReplayOutcome again = replayGame(*stream, draw);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::printf("native replay %d (%s): %.0f ms\n", run, draw ? "drawn" : "not drawn", ms);
        EXPECT_TRUE(again.ended) << again.error;
        EXPECT_EQ(scoreWithBonus(again.score, stream->levelBonus), kept->score) << "run " << run;
        EXPECT_EQ(again.gems, kept->gems) << "run " << run;
    }
    engine::FontCache::clear();

    // And lustrax-verify, from the server's database, records it as verified.
    testsupport::ChildProcess verifier({LUSTRAX_VERIFY_BIN, "--db", db, "--secret-file",
                                        dir_ / "server.secret", "--assets", assets, "--once"},
                                       testsupport::environmentWith({"SDL_AUDIODRIVER=dummy"}),
                                       dir_ / "verify.out", dir_ / "verify.err");
    ASSERT_TRUE(verifier.started());
    verifier.waitFor([](const std::string&, const std::string&) { return false; }, 120'000);  // --once
    EXPECT_EQ(verifier.stop(), 0) << verifier.err();
    EXPECT_TRUE(
        std::regex_search(verifier.out(), std::regex("score " + std::to_string(kept->score) + ": verified")))
        << verifier.out();
    EXPECT_EQ(lustrax::server::openReplayStore(db)->outcome(kept->playerId, kept->game),
              lustrax::server::OUTCOME_VERIFIED);
}

}  // namespace
