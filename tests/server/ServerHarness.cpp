// Process and socket plumbing for the server tests.
#include "tests/server/ServerHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "server/src/Schedule.h"

// Starts the server binary as a child process, exchanges raw HTTP with it over loopback sockets
// and works out clock offsets for it. A request goes through connectAndSend and then receive,
// which closes the socket; parseReply decides when a reply is complete and splits it. The
// ServerProcess constructor returns once the child has printed its port, so port() can be used at
// once, and the destructor stops a child still running and fails the test on a non-zero exit. The
// JSON and folder helpers build on these for whole tests.
extern char** environ;

namespace lxtest {

namespace {

std::int64_t systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Parses what arrived so far; true when a whole reply is there.
bool parseReply(const std::string& data, HttpReply& r) {
    std::size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    // Head and status are filled in before the body is known to be complete, so after a false
    // return r may already hold both, with an empty body.
    r.head = data.substr(0, end);
    if (std::sscanf(r.head.c_str(), "HTTP/1.1 %d", &r.status) != 1) r.status = 0;
    std::size_t cl = r.head.find("Content-Length: ");
    if (cl == std::string::npos) cl = r.head.find("content-length: ");
    // Without a length in one of the two spellings above a reply never counts as complete: the
    // caller reads until the server hangs up or the time is up.
    if (cl == std::string::npos) return false;
    // 16 is the length of either spelling with its colon and space; stoul stops at the line end.
    std::size_t length = std::stoul(r.head.substr(cl + 16));
    if (data.size() < end + 4 + length) return false;
    r.body = data.substr(end + 4, length);
    return true;
}

// A connection to the local server with `bytes` sent on it (as much as the server takes); -1 when
// it cannot connect.
int connectAndSend(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may hang up on a bad request before reading it all
        sent += static_cast<std::size_t>(n);
    }
    return fd;
}

// What the server sends on `fd` until it hangs up, `enough` says so or the time is up; closes fd.
std::string receive(int fd, int timeoutMs, const std::function<bool(const std::string&)>& enough) {
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in 50 ms slices lets the loop look at the deadline again even when the server
        // stays silent.
        if (::poll(&p, 1, 50) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (enough(data)) break;
    }
    ::close(fd);
    return data;
}

}  // namespace

HttpReply rawRequest(int port, const std::string& bytes, int timeoutMs) {
    HttpReply r;
    int fd = connectAndSend(port, bytes);
    if (fd < 0) return r;
    std::string data = receive(fd, timeoutMs, [&r](const std::string& got) { return parseReply(got, r); });
    parseReply(data, r);
    return r;
}

std::vector<HttpReply> rawReplies(int port, const std::string& bytes, int timeoutMs) {
    std::vector<HttpReply> replies;
    int fd = connectAndSend(port, bytes);
    if (fd < 0) return replies;
    // Nothing is ever enough here, so the last request should make the server close the
    // connection; otherwise this waits out the whole timeout.
    std::string data = receive(fd, timeoutMs, [](const std::string&) { return false; });
    for (;;) {
        HttpReply r;
        if (!parseReply(data, r)) break;
        // Drops the head, the 4-byte blank line and the body, so the next reply starts at the
        // front: a 60-byte head with a 12-byte body removes 76 bytes.
        data.erase(0, r.head.size() + 4 + r.body.size());
        replies.push_back(std::move(r));
    }
    if (!data.empty()) replies.push_back(HttpReply{0, data, ""});  // a reply cut short
    return replies;
}

HttpReply get(int port, const std::string& target) {
    return rawRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

HttpReply post(int port, const std::string& target, const std::string& body) {
    return rawRequest(port, "POST " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
}

ServerProcess::ServerProcess(const std::string& dbUrl, const std::string& secretFile,
                             std::int64_t clockOffsetMs, std::vector<std::string> extraArgs) {
    // Counts across the whole test process, so servers sharing one secret file still get separate
    // logs: "server.secret.server1.log", then "server.secret.server2.log".
    static int counter = 0;
    logPath_ = secretFile + ".server" + std::to_string(++counter) + ".log";
    std::vector<std::string> args = {LUSTRAX_SERVER_BIN,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--db",
                                     dbUrl,
                                     "--secret-file",
                                     secretFile,
                                     "--clock-offset-ms",
                                     std::to_string(clockOffsetMs),
                                     "--log-level",
                                     "info"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers lead into the strings of args, which must not change or go away before the
    // spawn; the closing null ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start lustrax-server");
    }
    // The first line names the port: "listening on 127.0.0.1:PORT".
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        // The parent has closed its own write end, so a child that exits before finishing the line
        // gives end of file here instead of a wait until the deadline.
        if (::read(out[0], &c, 1) != 1) break;
        line.push_back(c);
    }
    ::close(out[0]);
    std::size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child has to be killed and
        // reaped here.
        kill9();
        throw std::runtime_error("lustrax-server did not start; see " + logPath_);
    }
    port_ = std::stoi(line.substr(colon + 1));
}

ServerProcess::~ServerProcess() {
    // A clean stop exits 0; a sanitizer finding (a leak, say) or a crash shows here.
    if (pid_ > 0) {
        int rc = stop();
        if (rc != 0) ADD_FAILURE() << "lustrax-server exited with " << rc << "; see " << logPath_;
    }
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // 300 rounds of 50 ms give the server about 15 seconds to end before it is killed.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Once reaped, the pid may be reused by the system; -1 keeps a later stop, kill9 or
            // destructor from signalling it.
            pid_ = -1;
            // A death by signal is reported as in a shell: SIGSEGV (11) gives 139.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill9();
    return -1;
}

void ServerProcess::kill9() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::int64_t offsetForSecond(int second, int ms, int gamesAhead) {
    return offsetForGameSecond(currentGame() + gamesAhead, second, ms);
}

std::int64_t currentGame() { return lustrax::server::cyclePoint(systemMs()).game; }

std::int64_t offsetForGameSecond(std::int64_t game, int second, int ms) {
    // A game lasts 120 seconds. For game 10, second 30 and ms 100 the target is 1,230,100; with
    // the system clock at 1,205,000 the offset is 25,100. A moment already past gives a negative
    // offset.
    return game * 120'000 + second * 1000LL + ms - systemMs();
}

std::int64_t serverNowMs(int port) {
    Json j = parse(get(port, "/client/time"));
    return j.ok() && j.has("t") && j.doc["t"].IsInt64() ? j.num("t") : -1;
}

bool waitForServerClock(int port, std::int64_t epochMs) {
    std::int64_t now = serverNowMs(port);
    // A moment already reached returns true without sleeping; -1 from serverNowMs means there was
    // no usable answer.
    if (now < 0) return false;
    // The server's clock runs with the system clock: one sleep reaches the moment.
    if (now < epochMs) std::this_thread::sleep_for(std::chrono::milliseconds(epochMs - now));
    return true;
}

std::vector<std::string> Json::strings(const char* m) const {
    std::vector<std::string> out;
    // The member must exist and be an array of strings, since RapidJSON asserts on anything else;
    // check with has() first where it may be missing.
    for (const auto& v : doc[m].GetArray()) out.push_back(v.GetString());
    return out;
}

std::vector<std::int64_t> Json::nums(const char* m) const {
    std::vector<std::int64_t> out;
    for (const auto& v : doc[m].GetArray()) out.push_back(v.GetInt64());
    return out;
}

std::set<std::string> Json::members() const {
    std::set<std::string> out;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) out.insert(it->name.GetString());
    return out;
}

Json parse(const HttpReply& r) {
    Json j;
    j.doc.Parse(r.body.c_str());
    // With a null document ok() and has() are false and status() is empty, so a broken body can be
    // tested without further checks.
    if (j.doc.HasParseError()) j.doc.SetNull();
    return j;
}

Json signUp(int port, const std::string& name, const std::string& email) {
    Json proof = parse(
        post(port, "/SignIn", "n=" + percentEncode(name) + "&e=" + percentEncode(email) + "&p=password1"));
    EXPECT_TRUE(proof.ok()) << name;
    // EXPECT_TRUE does not end the function, and without this return a refused sign-in would go on
    // to read a proof that may not be there.
    if (!proof.ok()) return proof;
    return parse(get(port, "/NewUser?n=" + percentEncode(name) + "&e=" + percentEncode(email) +
                               "&proof=" + proof.str("proof")));
}

void ServerFolderTest::SetUp() {
    dir = std::filesystem::temp_directory_path() /
          (prefix_ + "-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A failed test leaves its folder behind, and a repeat in the same process gets the same path.
    // The suite's name is not in it, so suites with equal test names need different prefixes.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dbPath = (dir / "server.sqlite").string();
    db = "sqlite:" + dbPath;
    secret = (dir / "server.secret").string();
}

void ServerFolderTest::TearDown() {
    // A ServerProcess local to the test body is destroyed before this runs, so a bad exit status
    // it reports also keeps the folder and its logs.
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace lxtest
