// The lustrax command line (parsing rules, the default window size) and the executable itself:
// scripted headless runs, refusals with one clear line, and a windowed frame that matches the
// headless one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DisplayRun.h"
#include "Pictures.h"
#include "desktop/CommandLine.h"
#include "engine/backend/sdl/SdlApp.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// -- Command line -----------------------------------------------------------------------------------

TEST(CommandLineTest, ReadsEveryOption) {
    std::string error;
    // The list mixes both spellings, a value as the next argument ("--assets", "/a") and one
    // joined with '=' ("--data-dir=/d"). --headless takes no value, so the "--frames" after it has
    // to be read as a new option.
    auto cl = desktop::parseCommandLine(
        {"--assets", "/a", "--data-dir=/d", "--config-url", "https://x.org/client/ggs", "--size", "480x852",
         "--headless", "--frames", "12", "--screenshot", "s.png", "--start", "game"},
        error);
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(cl->assetsDir, "/a");
    EXPECT_EQ(cl->dataDir, "/d");
    EXPECT_EQ(cl->configUrl, "https://x.org/client/ggs");
    EXPECT_EQ(cl->width, 480);
    EXPECT_EQ(cl->height, 852);
    EXPECT_TRUE(cl->headless);
    EXPECT_EQ(cl->frames, 12);
    EXPECT_EQ(cl->screenshot, "s.png");
    EXPECT_EQ(cl->start, "game");
    EXPECT_FALSE(cl->help);
}

TEST(CommandLineTest, DefaultsLeaveEverythingToTheBuiltInChoices) {
    std::string error;
    auto cl = desktop::parseCommandLine({}, error);
    ASSERT_TRUE(cl);
    EXPECT_TRUE(cl->assetsDir.empty());
    EXPECT_TRUE(cl->configUrl.empty());
    // 0 and -1 stand for "not given". Neither can come from the command line, because "--size
    // 0x100" and a --frames value below 1 are refused, so a caller can tell a missing option from
    // a given one.
    EXPECT_EQ(cl->width, 0);
    EXPECT_EQ(cl->frames, -1);
    EXPECT_FALSE(cl->headless);
}

// One refused command line; each row of the table below becomes a test of its own.
struct BadLine {
    std::vector<std::string> args;
    std::string reason;  // a fragment of the one-line reason
};

class CommandLineRefusal : public ::testing::TestWithParam<BadLine> {};

TEST_P(CommandLineRefusal, SaysWhatIsWrong) {
    std::string error;
    EXPECT_FALSE(desktop::parseCommandLine(GetParam().args, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << "reason was: " << error;
    // A reason must fit on one line, because the executable's refusals are checked through
    // lastLine(), which would keep only the part after a line break.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// Rows cover options that are unknown, stray, incomplete, out of range, repeated or at odds with
// each other. "--size" with nothing after it and "--size=" with an empty value must give the same
// reason. "--bot" is refused without --headless, and also together with --start even when
// --headless is there.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefusal,
    ::testing::Values(
        BadLine{{"--sise", "3x3"}, "unknown option --sise"},
        BadLine{{"game"}, "unexpected argument \"game\""}, BadLine{{"--size"}, "--size needs a value"},
        BadLine{{"--size="}, "--size needs a value"}, BadLine{{"--size", "640"}, "WIDTHxHEIGHT"},
        BadLine{{"--size", "0x100"}, "WIDTHxHEIGHT"}, BadLine{{"--size", "-640x1136"}, "WIDTHxHEIGHT"},
        BadLine{{"--size", "640x1136x2"}, "WIDTHxHEIGHT"}, BadLine{{"--size", "99999x100"}, "WIDTHxHEIGHT"},
        BadLine{{"--frames", "0"}, "--frames wants"}, BadLine{{"--frames", "ten"}, "--frames wants"},
        BadLine{{"--frames", "5s"}, "--frames wants"},
        BadLine{{"--start", "../menu"}, "--start wants a screen's name"},
        BadLine{{"--cycles", "2"}, "--cycles is for the scripted player"},
        BadLine{{"--bot", "Ann"}, "add --headless"},
        BadLine{{"--headless", "--bot", "Ann", "--cycles", "-1"}, "--cycles wants"},
        BadLine{{"--headless", "--bot", "Ann", "--start", "game"}, "leave out --start"},
        BadLine{{"--config-url", "file:///etc/passwd"}, "http:// or https://"},
        BadLine{{"--headless=yes"}, "--headless takes no value"},
        BadLine{{"--frames", "1", "--frames", "2"}, "--frames given twice"}));

// usableHeight is the input; width and height are the window size expected for it.
struct SizeCase {
    int usableHeight;
    int width, height;
};

class DefaultWindowSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DefaultWindowSize, KeepsThePortraitAspect) {
    const engine::Size s = engine::defaultWindowSize(GetParam().usableHeight);
    EXPECT_EQ(int(s.width), GetParam().width);
    EXPECT_EQ(int(s.height), GetParam().height);
}

// The rows fit a height of usableHeight - 48, kept between 240 and 1136, and a width of height *
// 640 / 1136 rounded to nearest. For 1024 that is 976 and 549.86, so 550; for 1183 it is 1135 and
// 639.4, so 639. A change to the margin, the limits or the rounding shows up here.
INSTANTIATE_TEST_SUITE_P(Table, DefaultWindowSize,
                         ::testing::Values(SizeCase{0, 640, 1136},     // display unknown
                                           SizeCase{1440, 640, 1136},  // tall screen
                                           SizeCase{1184, 640, 1136},  // just fits with the title bar
                                           SizeCase{1183, 639, 1135},  // one short
                                           SizeCase{1024, 550, 976},   // 1280x1024
                                           SizeCase{768, 406, 720},    // 1024x768
                                           SizeCase{100, 135, 240}));  // tiny: a usable minimum

// -- The executable ---------------------------------------------------------------------------------

struct Outcome {
    // Stays -1 when the child was ended by a signal, which matches none of the statuses 0, 1 and 2
    // the tests expect.
    int status = -1;
    std::string err;
};

// Runs lustrax with `args` (and `env` prepended through env(1)), stderr captured.
Outcome runLustrax(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    const testsupport::TempDir dir("lustrax-err");
    // A file takes any amount of stderr while the parent just waits; a pipe would block the child
    // once full unless the parent read it meanwhile.
    const std::string errFile = dir / "stderr";
    std::vector<std::string> argv = prefix;
    // The prefix comes first, so with {"env", "-u", "DISPLAY"} it is env that execvp starts, and
    // env then starts lustrax in the changed environment. With no prefix the executable itself is
    // argv[0].
    argv.push_back(LUSTRAX_EXE);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // cargv points into the strings of argv, so argv must not change from here until execvp. The
    // null pointer ends the list, as execvp requires.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    Outcome run;
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* err = std::fopen(errFile.c_str(), "w");
        // Redirecting after the fork changes only the child's descriptors; the test's own output
        // keeps going where it went.
        if (err) dup2(fileno(err), 2);
        if (FILE* out = std::fopen("/dev/null", "w")) dup2(fileno(out), 1);
        execvp(cargv[0], cargv.data());
        // Reached only when execvp failed. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which would otherwise be run and written twice. 127 is the
        // shell's code for a command that was not found and differs from every status expected
        // here.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    // Read only after waitpid, when the child has finished writing.
    run.err = testsupport::readAll(errFile);
    return run;
}

// Trailing line breaks go first, so "a\nb\n" gives "b" and not an empty string. Text without a
// line break comes back whole, and empty text stays empty.
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// googletest builds a new fixture for each test, so each test has its own temporary folder and no
// run sees the data of another.
class LustraxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on
        // assets_ and work_.
        ASSERT_TRUE(assets) << "LUSTRAX_ASSET_DIR is not set";
        assets_ = assets;
        ASSERT_FALSE(dir_.path().empty()) << "cannot make a temporary folder";
        work_ = dir_.path();
    }
    // Arguments every run gets: the generated assets, a private data folder, a server nobody runs.
    std::vector<std::string> base() const {
        return {"--assets",     assets_,
                "--data-dir",   (work_ / "data").string(),
                "--config-url", "http://127.0.0.1:9/client/ggs"};
    }
    // The extra arguments go after the base ones and should not repeat them, as the parser refuses
    // an option such as --frames given twice. A test that needs another data folder builds its
    // whole list itself, as UnusableDataFolderIsRefused does.
    std::vector<std::string> with(std::vector<std::string> more) const {
        auto args = base();
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string assets_;
    testsupport::TempDir dir_{"lustrax-run"};
    fs::path work_;
};

TEST_F(LustraxTest, HeadlessFramesWriteTheLastFrameAsPng) {
    const std::string png = (work_ / "shot.png").string();
    const Outcome run =
        runLustrax(with({"--headless", "--size", "320x568", "--frames", "5", "--screenshot", png}));
    ASSERT_EQ(run.status, 0) << run.err;
    const desktoptest::Picture p = desktoptest::loadPng(png);
    // loadPng returns a 0 x 0 picture when the file is missing or unreadable, so this also proves
    // that the screenshot was written.
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 568);
    // The start scene has been drawn: not a single flat colour.
    bool varied = false;
    // Every seventh pixel in both directions is compared with the top-left one by its three colour
    // bytes; the loop conditions end the search at the first difference.
    for (int y = 0; y < p.height && !varied; y += 7)
        for (int x = 0; x < p.width && !varied; x += 7) varied = std::memcmp(p.at(x, y), p.at(0, 0), 3) != 0;
    EXPECT_TRUE(varied);
    EXPECT_TRUE(fs::exists(work_ / "data")) << "the data folder is made at start";
}

TEST_F(LustraxTest, RelativeScreenshotNameIsTakenFromTheWorkingDirectory) {
    const fs::path cwd = fs::current_path();
    // The child inherits the working directory through fork, so it has to be changed here, in the
    // test process.
    fs::current_path(work_);
    const Outcome run =
        runLustrax(with({"--headless", "--size", "64x114", "--frames", "1", "--screenshot", "rel.png"}));
    // Restored before the assertion below: a failed ASSERT returns at once and would leave the
    // later tests of this process in the temporary folder.
    fs::current_path(cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(work_ / "rel.png"));
}

TEST_F(LustraxTest, HelpAndVersionExitZero) {
    // Run without base(), so both options have to work with no asset folder named.
    EXPECT_EQ(runLustrax({"--help"}).status, 0);
    EXPECT_EQ(runLustrax({"--version"}).status, 0);
}

// In the table status 2 goes with a command line that is wrong in itself, and 1 with a well-formed
// one whose asset folder cannot be used.
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string line;  // fragment of the last stderr line
};

// LustraxTest is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second ::testing::Test base.
class LustraxRefusal : public LustraxTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LustraxRefusal, EndsWithOneClearLineAndNonZeroExit) {
    std::vector<std::string> args;
    // The table is built before any fixture exists, so a row cannot know the temporary path;
    // "@work" holds its place until here. That folder exists but holds no assets, while another
    // row names a folder that does not exist.
    for (const std::string& a : GetParam().args) args.push_back(a == "@work" ? work_.string() : a);
    const Outcome run = runLustrax(args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    const std::string line = lastLine(run.err);
    // rfind with position 0 can match only at the start, so this is a "begins with" check.
    EXPECT_EQ(line.rfind("lustrax: ", 0), 0u) << run.err;
    EXPECT_NE(line.find(GetParam().line), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LustraxRefusal,
    ::testing::Values(
        Refusal{{"--bogus"}, 2, "unknown option --bogus"}, Refusal{{"--size", "wide"}, 2, "--size wants"},
        Refusal{{"--headless", "--frames", "-3"}, 2, "--frames wants"},
        Refusal{{"--start", "nowhere"}, 2, "unknown screen \"nowhere\""},
        Refusal{{"--assets", "@work", "--headless", "--frames", "1"}, 1, "is not an asset folder"},
        Refusal{{"--assets", "/nonexistent/lustrax", "--headless"}, 1, "is not an asset folder"}));

TEST_F(LustraxTest, UnusableDataFolderIsRefused) {
    // A regular file as the parent folder makes "file/sub" impossible to create for any user,
    // which removing write permission would not do for root.
    std::ofstream(work_ / "file") << "x";
    const Outcome run = runLustrax({"--assets", assets_, "--data-dir", (work_ / "file" / "sub").string(),
                                    "--headless", "--frames", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(lastLine(run.err).find("cannot use"), std::string::npos) << run.err;
}

struct NoDisplay {
    std::vector<std::string> env;  // env(1) arguments
    std::string line;              // fragment of the last stderr line
};

class LustraxWithoutDisplay : public LustraxTest, public ::testing::WithParamInterface<NoDisplay> {};

TEST_P(LustraxWithoutDisplay, SaysSoAndHowToRunHeadless) {
    // env takes its -u options first and assignments after them, so a row's "SDL_VIDEODRIVER=x11"
    // still holds although the inherited value is removed.
    std::vector<std::string> prefix = {
        "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"};
    prefix.insert(prefix.end(), GetParam().env.begin(), GetParam().env.end());
    // --frames keeps a run that wrongly opens an invisible window from running forever.
    const Outcome run = runLustrax(with({"--frames", "1"}), prefix);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string line = lastLine(run.err);
    EXPECT_NE(line.find(GetParam().line), std::string::npos) << run.err;
    EXPECT_NE(line.find("lustrax --headless --frames N --screenshot FILE"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LustraxWithoutDisplay,
    ::testing::Values(NoDisplay{{}, "lustrax: no display (DISPLAY and WAYLAND_DISPLAY are unset)"},
                      // x11 asked for by name: SDL cannot open the video driver.
                      NoDisplay{{"SDL_VIDEODRIVER=x11"}, "lustrax: cannot open a window"}));

TEST_F(LustraxTest, HeadlessRunsWithoutDisplay) {
    // The same stripped environment makes a windowed run end with status 1 in
    // LustraxWithoutDisplay; --headless alone makes the difference.
    const Outcome run =
        runLustrax(with({"--headless", "--size", "64x114", "--frames", "1"}),
                   {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(LustraxTest, WindowedFrameMatchesTheHeadlessFrame) {
    // False in the outer process, which has by then run this test in a child under xvfb-run and
    // recorded the result. Going on would run the body a second time, without the private display.
    if (!desktoptest::runsWithDisplay()) return;
    const std::string windowed = (work_ / "windowed.png").string(),
                      headless = (work_ / "headless.png").string();
    // The child inherits the private display from xvfb-run. The dummy audio driver lets the
    // windowed run start on a machine without a sound device.
    Outcome run = runLustrax(with({"--size", "320x568", "--frames", "10", "--screenshot", windowed}),
                             {"env", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = runLustrax(with({"--headless", "--size", "320x568", "--frames", "10", "--screenshot", headless}));
    ASSERT_EQ(run.status, 0) << run.err;
    const desktoptest::Picture a = desktoptest::loadPng(windowed), b = desktoptest::loadPng(headless);
    // Checking one picture is enough: compare() reports 255 levels and a share of 1 when the sizes
    // differ, so a headless picture that failed to load breaks both limits.
    ASSERT_TRUE(a.valid());
    const desktoptest::Difference d = desktoptest::compare(a, b);
    std::printf("lustrax windowed vs headless: mean %.3f levels, %.3f%% of pixels off by more than 24\n",
                d.meanLevel, d.farPixels * 100);
    EXPECT_LT(d.meanLevel, 2.0);
    // The share is a fraction, not a percentage: of 320 * 568 = 181760 pixels at most 3635 may be
    // off by more than 24 levels.
    EXPECT_LT(d.farPixels, 0.02);
}

}  // namespace
