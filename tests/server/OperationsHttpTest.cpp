// What an operator relies on, through the real binary: the health and readiness pages, a sign-in
// rush answered at once instead of queued, and the client address behind a trusted reverse proxy
// (and only behind it). The 503 for a connection over a cap is with the other caps in
// ServerHttpTest.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/PostgresSchema.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

using namespace lxtest;

namespace {

class OperationsTest : public ServerFolderTest {
protected:
    OperationsTest() : ServerFolderTest("lustrax-ops") {}
    std::unique_ptr<ServerProcess> server(std::vector<std::string> args) {
        return std::make_unique<ServerProcess>(db, secret, offsetForSecond(50), args);
    }
};

// One connection kept open across requests, as a proxy keeps it.
class KeptConnection {
public:
    explicit KeptConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~KeptConnection() { ::close(fd_); }
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    // One request on this connection; the status of its reply (0: none came).
    int ask(const std::string& bytes) {
        if (!connected_) return 0;
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            return 0;
        std::string data;
        char buf[4096];
        for (int waited = 0; waited < 5000; waited += 50) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            data.append(buf, static_cast<std::size_t>(n));
            std::size_t end = data.find("\r\n\r\n"), cl = data.find("Content-Length: ");
            if (end != std::string::npos && cl != std::string::npos &&
                data.size() >= end + 4 + std::stoul(data.substr(cl + 16)))
                break;
        }
        int status = 0;
        return std::sscanf(data.c_str(), "HTTP/1.1 %d", &status) == 1 ? status : 0;
    }

private:
    int fd_;
    bool connected_ = false;
};

std::string request(const std::string& target, const std::string& headers = "",
                    const std::string& body = "") {
    return (body.empty() ? "GET " : "POST ") + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
           (body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") + "\r\n" + body;
}

TEST_F(OperationsTest, HealthAndReadinessAnswerWhileTheDatabaseDoes) {
    auto s = server({});
    for (const char* page : {"/healthz", "/readyz"}) {
        HttpReply r = get(s->port(), page);
        EXPECT_EQ(r.status, 200) << page;
        EXPECT_TRUE(parse(r).ok()) << page << ": " << r.body;
        EXPECT_EQ(post(s->port(), page, "x=1").status, 405) << page;
    }
}

TEST(Readiness, IsRefusedWith503WhileTheDatabaseCannotServe) {
    if (!postgresBaseUrl()) GTEST_SKIP() << POSTGRES_SKIP;
    const std::string schema = "lx_ready" + std::to_string(::getpid());
    TempSchema tmp(schema);
    testsupport::TempDir dir("lustrax-ready");
    const std::string secret = dir / "server.secret";
    {
        ServerProcess s(tmp.url(), secret, offsetForSecond(50), {"--log-level", "warn"});
        ASSERT_EQ(get(s.port(), "/readyz").status, 200);
        // The tables go away under the running server: it still lives, but cannot serve.
        PostgresAdmin().exec("DROP SCHEMA " + schema + " CASCADE; CREATE SCHEMA " + schema);
        HttpReply r = get(s.port(), "/readyz");
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_TRUE(parse(r).refused()) << r.body;
        EXPECT_EQ(get(s.port(), "/healthz").status, 200);
    }
}

TEST_F(OperationsTest, ARushOfSignInsBeyondTheHashingQueueIsTurnedAwayAtOnce) {
    auto s = server({"--signins-per-minute", "0", "--hash-threads", "1", "--hash-queue", "2"});
    const int rush = 24;
    std::vector<HttpReply> replies(rush);
    std::vector<std::thread> threads;
    std::atomic<int> go{0};
    for (int i = 0; i < rush; ++i) {
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            const std::string name = "rush" + std::to_string(i);
            replies[i] =
                post(s->port(), "/SignIn", "n=" + name + "&e=" + name + "%40example.org&p=password1");
        });
    }
    go = 1;
    // Other requests are served meanwhile: the I/O threads do no hashing.
    HttpReply time = get(s->port(), "/client/time");
    for (auto& t : threads) t.join();
    EXPECT_EQ(time.status, 200);
    int signedIn = 0, busy = 0;
    for (int i = 0; i < rush; ++i) {
        Json j = parse(replies[i]);
        if (replies[i].status == 200 && j.ok()) {
            ++signedIn;
            EXPECT_TRUE(j.has("proof"));
        } else {
            EXPECT_EQ(replies[i].status, 503) << replies[i].head;
            EXPECT_TRUE(j.refused()) << replies[i].body;
            ++busy;
        }
    }
    EXPECT_GE(signedIn, 1);
    EXPECT_GE(busy, 1) << "one hashing thread and a queue of two took a rush of " << rush;
    EXPECT_EQ(signedIn + busy, rush) << "every sign-in got an answer";
    // The names turned away are free: a retry after the rush goes through.
    for (int i = 0; i < rush; ++i) {
        if (replies[i].status != 503) continue;
        const std::string name = "rush" + std::to_string(i);
        EXPECT_TRUE(
            parse(post(s->port(), "/SignIn", "n=" + name + "&e=" + name + "%40example.org&p=password1"))
                .ok());
        break;
    }
}

// Sign-ins allowed per address: 2 a minute. Which address a request counts for depends on
// whether it came through the trusted proxy (all of these come from 127.0.0.1).
TEST_F(OperationsTest, RateLimitsCountTheForwardedAddressOnlyFromATrustedProxy) {
    struct Case {
        const char* what;
        std::vector<std::string> flags;
        std::string forwardedA, forwardedB;  // two "clients"
        bool sharedLimit;                    // do A and B count as one address?
    };
    const std::vector<Case> cases = {
        {"no proxy is trusted: the header is ignored", {}, "10.0.0.1", "10.0.0.2", true},
        {"a trusted proxy: its last hop is the client",
         {"--trusted-proxy", "127.0.0.1"},
         "10.0.0.1",
         "10.0.0.2",
         false},
        {"a forged first entry changes nothing",
         {"--trusted-proxy", "127.0.0.1"},
         "6.6.6.6, 10.0.0.1",
         "7.7.7.7, 10.0.0.1",
         true},
        {"another proxy is trusted, not this peer",
         {"--trusted-proxy", "10.9.9.9"},
         "10.0.0.1",
         "10.0.0.2",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--signins-per-minute", "2"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        std::filesystem::remove(dbPath);
        auto s = server(args);
        auto signIn = [&](const std::string& forwarded, int n) {
            const std::string name = "proxied" + std::to_string(n);
            return rawRequest(s->port(), request("/SignIn", "X-Forwarded-For: " + forwarded + "\r\n",
                                                 "n=" + name + "&e=" + name + "%40example.org&p=password1"));
        };
        EXPECT_EQ(signIn(c.forwardedA, 1).status, 200);
        EXPECT_EQ(signIn(c.forwardedA, 2).status, 200);
        EXPECT_EQ(signIn(c.forwardedA, 3).status, 429) << "A's third sign-in in a minute";
        EXPECT_EQ(signIn(c.forwardedB, 4).status, c.sharedLimit ? 429 : 200) << "B's first";
    }
}

TEST_F(OperationsTest, ConnectionCapsBehindATrustedProxyCountTheClients) {
    auto s = server({"--trusted-proxy", "127.0.0.1", "--max-connections-per-address", "2"});
    const std::string keepAlive = "GET /client/time HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: ";
    // The proxy holds more connections than one address may: they serve different clients.
    std::vector<std::unique_ptr<KeptConnection>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<KeptConnection>(s->port()));
        EXPECT_EQ(held.back()->ask(keepAlive + "10.0.0.1\r\n\r\n"), 200) << i;
    }
    held.push_back(std::make_unique<KeptConnection>(s->port()));
    EXPECT_EQ(held.back()->ask(keepAlive + "10.0.0.2\r\n\r\n"), 200)
        << "a third connection for another client";
    // A third one for the client that already holds two is over its cap.
    KeptConnection third(s->port());
    EXPECT_EQ(third.ask(keepAlive + "10.0.0.1\r\n\r\n"), 503);
}

}  // namespace
