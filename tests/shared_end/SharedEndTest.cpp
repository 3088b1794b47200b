// One game played by real processes: a lustrax-server and three headless clients whose device
// clocks are off by fractions of a second, in three time zones. Every client deals the server's
// board, and their games end, on the server's clock, within 100 ms of each other and of the
// server's end second. The server's clock is placed a few seconds before the end, so the test
// waits for no real cycle.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// The body of a GET on 127.0.0.1:port, "" when it fails.
std::string httpGet(int port, const std::string& target) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                reply.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? "" : reply.substr(body + 4);
}

// The first capture of `pattern` in `text`, "" when absent.
std::string find(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "";
}

struct Client {
    long long shiftMillis;  // device clock minus the true time
    const char* zone;       // TZ
};

TEST(SharedEndTest, ThreeClientsWithWrongClocksEndTogetherWithTheServer) {
    testsupport::TempDir dir("lustrax-shared-end");
    ASSERT_FALSE(dir.path().empty());

    // The server's clock reads cycle second 102.4 now: the game ends 6.6 s from here.
    const long long now = systemMillis();
    const long long serverNow = (now / 120'000 * 120 + 102) * 1000 + 400;
    const long long clockOffset = serverNow - now;
    const long long serverEnd = (serverNow / 120'000 * 120 + 109) * 1000;
    ChildProcess server({LUSTRAX_SERVER_BIN, "--listen", "127.0.0.1:0", "--db",
                         "sqlite:" + (dir / "server.sqlite"), "--secret-file", dir / "server.secret",
                         "--log-level", "warn", "--clock-offset-ms", std::to_string(clockOffset)},
                        testsupport::environmentWith({}, {"LUSTRAX_"}), dir / "server.out",
                        dir / "server.err");
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitFor(
        [](const std::string& out, const std::string&) { return out.find('\n') != std::string::npos; },
        20'000))
        << server.err();
    const int port = std::stoi(find(server.out(), "listening on [^:]+:(\\d+)"));
    const std::string seed = find(httpGet(port, "/GetGame?k="), "\"board\":\"(\\d{17})\"");
    ASSERT_EQ(seed.size(), 17u) << "the server's board";

    const std::vector<Client> clients = {{+380, "UTC0"}, {-620, "<+0545>-5:45"}, {+1'740, "<-0330>3:30"}};
    std::vector<std::unique_ptr<ChildProcess>> games;
    for (size_t i = 0; i < clients.size(); ++i) {
        const std::string name = "client" + std::to_string(i);
        games.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{LUSTRAX_GAME_BIN, "--headless", "--start", "game", "--data-dir",
                                     dir / name, "--config-url",
                                     "http://127.0.0.1:" + std::to_string(port) + "/client/ggs"},
            testsupport::environmentWith(
                {"LUSTRAX_TEST_CLOCK_SHIFT_MS=" + std::to_string(clients[i].shiftMillis),
                 "TZ=" + std::string(clients[i].zone), "SDL_AUDIODRIVER=dummy"},
                {"LUSTRAX_"}),
            dir / (name + ".out"), dir / (name + ".err")));
        ASSERT_TRUE(games.back()->started());
    }

    std::vector<long long> endsOnServerClock;
    for (size_t i = 0; i < games.size(); ++i) {
        ChildProcess& game = *games[i];
        const bool ended =
            game.waitFor([](const std::string&,
                            const std::string& err) { return err.find("Game over:") != std::string::npos; },
                         30'000);
        ASSERT_TRUE(ended) << "client " << i << " did not end its game:\n" << game.err();
        EXPECT_EQ(game.stop(), 0) << game.err();
        const std::string log = game.err();
        EXPECT_EQ(find(log, "Random Value: (\\d+)"), seed) << "client " << i << " dealt another board";
        EXPECT_NE(find(log, "getTimeOffset: (best of \\d+ samples)"), "") << log;
        const long long device = std::stoll(find(log, "Game over:.*device clock (-?\\d+) ms"));
        endsOnServerClock.push_back(device - clients[i].shiftMillis + clockOffset);
        std::printf("client %zu (device %+lld ms, TZ %s): ended %+lld ms from the server's end second\n", i,
                    clients[i].shiftMillis, clients[i].zone, endsOnServerClock.back() - serverEnd);
    }
    EXPECT_EQ(server.stop(), 0) << server.err();
    ASSERT_EQ(endsOnServerClock.size(), clients.size());
    const auto [first, last] = std::minmax_element(endsOnServerClock.begin(), endsOnServerClock.end());
    std::printf("spread of the three ends: %lld ms\n", *last - *first);
    EXPECT_LE(*last - *first, 100);
    for (long long end : endsOnServerClock) {
        EXPECT_GE(end, serverEnd - 100);
        EXPECT_LE(end, serverEnd + 100);
    }
}

}  // namespace
