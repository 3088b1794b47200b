// The browser build in headless Chromium, served at /play/ by a real lustrax-server: the page
// draws the game's first scene as the native client does, the browser's storage keeps what the
// game stored across a reload, and the game reaches the page's own server through fetch().
// Runs when scripts/test has built the page (LUSTRAX_WEB_PAGE) and Chromium is installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/desktop/Pictures.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

namespace {

// Runs a program (argv[0] looked up on PATH) with stderr into `errFile`; returns its exit status.
int run(std::vector<std::string> argv, const std::string& errFile) {
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE* err = std::fopen(errFile.c_str(), "w")) dup2(fileno(err), 2);
        if (FILE* out = std::fopen("/dev/null", "w")) dup2(fileno(out), 1);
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

// What the page wrote to the console, one entry per line, from Chromium's log.
std::vector<std::string> consoleLines(const std::string& log) {
    static const std::regex line(R"re(:CONSOLE[^\]]*\] "(.*)", source:)re");
    std::vector<std::string> out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::smatch m;
        const std::string text = log.substr(at, end - at);
        if (std::regex_search(text, m, line)) out.push_back(m[1]);
        at = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The first console line that starts with `prefix`, or "".
std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) return l;
    return "";
}

class BrowserPage : public ::testing::Test {
protected:
    void SetUp() override {
        const char* page = std::getenv("LUSTRAX_WEB_PAGE");
        if (!page || !*page)
            GTEST_SKIP() << "no browser page built (scripts/test builds one with emscripten)";
        if (!onPath("chromium")) GTEST_SKIP() << "chromium is not installed";
        server_ = std::make_unique<lxtest::ServerProcess>("sqlite:" + (dir_ / "server.sqlite"),
                                                          dir_ / "server.secret", lxtest::offsetForSecond(40),
                                                          std::vector<std::string>{"--play-dir", page});
        ASSERT_TRUE(server_->running()) << testsupport::readAll(server_->logPath());
    }

    // One visit of the page in a browser profile of the test's folder (the same profile on every
    // visit, as one player's browser); the console lines it wrote.
    std::vector<std::string> visit(const std::string& query, const std::string& screenshot) {
        const std::string url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/play/" + query;
        const std::string err = dir_ / "chromium.log";
        const int status = run(
            {"timeout", "120", "chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--hide-scrollbars", "--autoplay-policy=no-user-gesture-required",
             "--virtual-time-budget=8000", "--window-size=640,1136", "--enable-logging=stderr", "--v=0",
             "--user-data-dir=" + (dir_ / "profile"), "--screenshot=" + screenshot, url},
            err);
        EXPECT_EQ(status, 0) << testsupport::readAll(err);
        return consoleLines(testsupport::readAll(err));
    }

    testsupport::TempDir dir_{"lustrax-web"};
    std::unique_ptr<lxtest::ServerProcess> server_;
};

TEST_F(BrowserPage, DrawsTheFirstSceneAsTheNativeClientAndKeepsTheStoreAcrossAReload) {
    const std::string shot = dir_ / "browser.png";
    std::vector<std::string> first = visit("", shot);
    EXPECT_NE(lineStarting(first, "WebApp: first frame"), "") << joined(first);
    EXPECT_EQ(lineStarting(first, "Page: "), "") << "the page reported a problem\n" << joined(first);
    EXPECT_EQ(lineStarting(first, "KeyValueStore: 0 values"),
              "KeyValueStore: 0 values from the browser's storage")
        << joined(first);

    // The same scene from the native client, through the same drawing code.
    const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
    ASSERT_TRUE(assets);
    const std::string native = dir_ / "native.png";
    ASSERT_EQ(run({LUSTRAX_EXE, "--headless", "--assets", assets, "--data-dir", dir_ / "native-data",
                   "--config-url", "http://127.0.0.1:9/client/ggs", "--frames", "30", "--screenshot", native},
                  dir_ / "native.log"),
              0)
        << testsupport::readAll(dir_ / "native.log");
    const desktoptest::Picture a = desktoptest::loadPng(shot), b = desktoptest::loadPng(native);
    ASSERT_TRUE(a.valid()) << "no screenshot from the browser";
    ASSERT_EQ(a.width, 640);
    ASSERT_EQ(a.height, 1136);
    const desktoptest::Difference d = desktoptest::compare(a, b);
    std::printf("browser vs native first scene: mean %.3f levels, %.3f%% of pixels off by more than 24\n",
                d.meanLevel, d.farPixels * 100);
    EXPECT_LT(d.meanLevel, 2.0);
    EXPECT_LT(d.farPixels, 0.02);

    // A reload (a new visit with the same browser profile) finds what the first visit stored.
    std::vector<std::string> second = visit("", dir_ / "reload.png");
    static const std::regex restored(R"(KeyValueStore: ([0-9]+) values from the browser's storage)");
    std::smatch m;
    const std::string line = lineStarting(second, "KeyValueStore: ");
    ASSERT_TRUE(std::regex_match(line, m, restored)) << joined(second);
    EXPECT_GT(std::stoi(m[1]), 0) << "the first visit's values are gone";
}

TEST_F(BrowserPage, TheGameReachesThePagesOwnServerThroughFetch) {
    // "start=game" fetches the configuration and the running game's board from the page's origin,
    // whatever URLs the configuration lists.
    std::vector<std::string> lines = visit("?start=game", dir_ / "game.png");
    EXPECT_NE(lineStarting(lines, "WebApp: first frame"), "") << joined(lines);
    EXPECT_EQ(lineStarting(lines, "Direct start: no configuration"), "") << joined(lines);
    server_->stop();
    const std::string log = testsupport::readAll(server_->logPath());
    for (const char* op : {"op=page status=200", "op=config status=200", "op=GetGame status=200"})
        EXPECT_NE(log.find(op), std::string::npos) << op << "\n" << log;
}

}  // namespace
