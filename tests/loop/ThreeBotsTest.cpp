// Three players through the real screens against one server: three `lustrax --headless --bot`
// processes start at the loading scene, make their accounts in the sign-in dialog, take the main
// scene's play button and the shop's go button into the same shared game, play it to its end and
// wait on the result scene for the instant leaderboard, which must list all three in the same
// order on every client. The server's clock is placed shortly before the game's end, so the
// test waits for no real cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ChildProcess;

long long systemMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The first capture of `pattern` in `text`, "" when absent.
std::string find(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "";
}

TEST(ThreeBotsTest, ThreeBotsPlayOneGameAndSeeTheSameInstantLeaderboard) {
    testsupport::TempDir dir("lustrax-three-bots");
    ASSERT_FALSE(dir.path().empty());

    // The server's clock reads cycle second 72 now: time to start, sign in and join (until 107)
    // on a slow machine, then the game ends at 109 and its results come at 130, 58 s from here.
    const long long now = systemMillis();
    const long long serverNow = (now / 120'000 * 120 + 72) * 1000;
    ChildProcess server({LUSTRAX_SERVER_BIN, "--listen", "127.0.0.1:0", "--db",
                         "sqlite:" + (dir / "server.sqlite"), "--secret-file", dir / "server.secret",
                         "--log-level", "warn", "--clock-offset-ms", std::to_string(serverNow - now)},
                        testsupport::environmentWith({}, {"LUSTRAX_"}), dir / "server.out",
                        dir / "server.err");
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitFor(
        [](const std::string& out, const std::string&) { return out.find('\n') != std::string::npos; },
        20'000))
        << server.err();
    const std::string port = find(server.out(), "listening on [^:]+:(\\d+)");
    ASSERT_FALSE(port.empty()) << server.out();

    const std::vector<std::string> names = {"Bot Ada", "Bot Bea", "Bot Cyd"};
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string tag = "bot" + std::to_string(i);
        bots.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{LUSTRAX_GAME_BIN, "--headless", "--bot", names[i], "--cycles", "1",
                                     "--data-dir", dir / tag, "--config-url",
                                     "http://127.0.0.1:" + port + "/client/ggs"},
            testsupport::environmentWith(
                {"LUSTRAX_BOT_EMAIL=" + tag + "@example.org",
                 "LUSTRAX_BOT_PASSWORD=three bots' password " + tag, "SDL_AUDIODRIVER=dummy"},
                {"LUSTRAX_"}),
            dir / (tag + ".out"), dir / (tag + ".err")));
        ASSERT_TRUE(bots.back()->started());
    }

    std::vector<std::string> boards;
    for (size_t i = 0; i < bots.size(); ++i) {
        ChildProcess& bot = *bots[i];
        const bool done = bot.waitFor(
            [](const std::string& out, const std::string&) {
                return out.find("last instant leaderboard:") != std::string::npos;
            },
            120'000);
        ASSERT_TRUE(done) << names[i] << " did not reach the instant leaderboard:\n"
                          << bot.out() << "\n"
                          << bot.err();
        EXPECT_EQ(bot.stop(), 0) << bot.err();
        EXPECT_NE(find(bot.err(), "(Bot [A-Za-z ]+: game 1 started)"), "") << names[i] << " played no game";
        boards.push_back(find(bot.out(), "last instant leaderboard: ([^\\n]*)"));
        // Best first: the scores of the rows it logged do not rise.
        const std::string rows = find(bot.err(), "instant leaderboard of game 1: ([^\\n]*)");
        std::vector<long> scores;
        const std::regex score("[^,]+ (\\d+)(, |$)");
        for (auto it = std::sregex_iterator(rows.begin(), rows.end(), score); it != std::sregex_iterator();
             ++it)
            scores.push_back(std::stol((*it)[1].str()));
        EXPECT_EQ(scores.size(), names.size()) << rows;
        for (size_t k = 1; k < scores.size(); ++k) EXPECT_GE(scores[k - 1], scores[k]) << rows;
        std::printf("%s sees: %s\n", names[i].c_str(), boards.back().c_str());
    }
    EXPECT_EQ(server.stop(), 0) << server.err();
    ASSERT_EQ(boards.size(), names.size());
    for (const std::string& name : names) EXPECT_NE(boards[0].find(name), std::string::npos) << name;
    EXPECT_EQ(boards[1], boards[0]);
    EXPECT_EQ(boards[2], boards[0]);
}

}  // namespace
