// lustrax-server's start: what it makes on a fresh account, and the one clear line it ends with
// when it cannot start.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

// Runs the real server binary as a child process and judges it from outside: by its listening
// line, its exit status, its standard error and the files it leaves behind. Server owns one
// process and the read end of its output pipe, while the fixture gives each run a filtered
// environment and an error file of its own in a temporary folder. Tests of a working server wait
// in listeningPort() before they look at files or start a rival; tests of a refused start go
// straight to exitStatus(). Both the pipe and the exit status can be consumed only once, so the
// order of these calls matters.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The environment of the test minus the variables that would choose the server's folders or
// settings, plus `extra` ("NAME=value").
std::vector<std::string> cleanEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // rfind(x, 0) == 0 is a prefix test. "LUSTRAX_" carries no equals sign, so it drops the
        // whole family of variables, while "HOME=" drops that one name only.
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0 || v.rfind("LUSTRAX_", 0) == 0)
            continue;
        env.push_back(v);
    }
    // Added after the filter, so a test can set HOME or LUSTRAX_LISTEN to its own value without a
    // second entry from the caller's environment.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// One lustrax-server process: standard output read for its "listening on" line, standard error
// kept in a file.
class Server {
public:
    Server(const std::vector<std::string>& args, const std::vector<std::string>& env,
           const std::string& errPath)
        : errPath_(errPath) {
        std::vector<std::string> argv = {LUSTRAX_SERVER_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        // These arrays point into the strings of argv and envCopy, so both vectors must be
        // complete before the pointers are taken and must live until posix_spawn returns.
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> envCopy = env;
        for (auto& e : envCopy) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        int out[2];
        // A failed pipe leaves pid_ and out_ at -1, so exitStatus() answers -1 and the destructor
        // has nothing to close or kill.
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // posix_spawn reports failure through its return value and may leave the pid undefined,
        // hence the explicit -1: the destructor must not signal a stray number.
        if (posix_spawn(&pid_, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        // The parent's write end is closed by now. If it stayed open, reads would never see the
        // end of the output and output() would hang after the child's exit.
        out_ = out[0];
    }
    // SIGKILL leaves the server no chance to tidy up, which the killed-server test relies on. The
    // blocking waitpid makes sure the process is gone before the next one starts.
    ~Server() {
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would close the same descriptor and kill the same process a second time.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The port of its "listening on ADDR:PORT" line; 0 when it ended (or took 20 s) without one.
    int listeningPort() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 100 ms lets the loop check its deadline even while the server
            // prints nothing.
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            // Reading single bytes takes nothing past the newline, so later text stays in the pipe
            // for output(). A read of 0 means the output was closed, usually because the server
            // ended early.
            if (::read(out_, &c, 1) != 1) break;
            line.push_back(c);
        }
        const std::size_t colon = line.rfind(':');
        if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return 0;
        return std::stoi(line.substr(colon + 1));
    }
    // Waits for the exit (SIGTERM first when `stop`); the status, or -1 after 30 s.
    int exitStatus(bool stop = false) {
        if (pid_ <= 0) return -1;
        if (stop) ::kill(pid_, SIGTERM);
        int status = 0;
        // 600 rounds of 50 ms make the 30 s limit.
        for (int i = 0; i < 600; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process is reaped here and its number may be reused, so it is forgotten: the
                // destructor then kills nothing, and another call returns -1.
                pid_ = -1;
                // A death by signal becomes 128 plus its number, as in a shell: SIGTERM (15) gives
                // 143, which cannot pass for the 0, 1 or 2 the tests expect.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::string errors() const { return testsupport::readAll(errPath_); }
    // Its standard output up to the end (call it once the process has ended or will).
    std::string output() {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(out_, buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string errPath_;
};

class ServerStartTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    std::unique_ptr<Server> start(const std::vector<std::string>& args,
                                  const std::vector<std::string>& env = {}) {
        // The counter gives stderr1, stderr2 and so on, so servers alive at the same time do not
        // truncate each other's messages.
        return std::make_unique<Server>(args, cleanEnvironment(env),
                                        dir_ / ("stderr" + std::to_string(++runs_)));
    }
    // Flags that keep a run inside the test's folder.
    std::vector<std::string> own(const std::string& db, std::vector<std::string> more = {}) const {
        // The listen address must stay at index 1, because the taken-port test replaces it there.
        std::vector<std::string> args = {"--listen",     "127.0.0.1:0",   "--db",
                                         "sqlite:" + db, "--secret-file", dir_ / "server.secret",
                                         "--log-level",  "warn"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    testsupport::TempDir dir_{"lustrax-start"};
    int runs_ = 0;
};

TEST_F(ServerStartTest, NoFlagsOnAFreshAccountMakeThePrivateDataFolder) {
    const std::string home = dir_ / "home";
    fs::create_directory(home);
    // The listen address through its variable: a fixed port could be taken on a shared machine.
    auto server = start({}, {"HOME=" + home, "LUSTRAX_LISTEN=127.0.0.1:0"});
    ASSERT_GT(server->listeningPort(), 0) << server->errors();
    // Each level is checked, since a server could make only the last folder private.
    for (const char* folder : {"/.local", "/.local/share", "/.local/share/lustrax"}) {
        EXPECT_TRUE(fs::is_directory(home + folder)) << folder;
        EXPECT_EQ(testsupport::modeOf(home + folder), 0700u) << folder;
    }
    EXPECT_TRUE(fs::exists(home + "/.local/share/lustrax/server.sqlite"));
    EXPECT_EQ(testsupport::modeOf(home + "/.local/share/lustrax/server.secret"), 0600u);
    // A clean stop is required: a server that merely died of the SIGTERM would give 143.
    EXPECT_EQ(server->exitStatus(true), 0) << server->errors();
}

TEST_F(ServerStartTest, AMissingXdgDataHomeIsMadeWholeAndExistingFoldersKeepTheirMode) {
    const std::string base = dir_ / "data";
    fs::create_directory(base);
    // Set explicitly because the umask shapes a new folder's mode. 0755 differs from the server's
    // own 0700, so a changed mode would show.
    fs::permissions(base, fs::perms(0755));
    auto server = start({}, {"XDG_DATA_HOME=" + base + "/a/b", "LUSTRAX_LISTEN=127.0.0.1:0"});
    ASSERT_GT(server->listeningPort(), 0) << server->errors();
    EXPECT_EQ(testsupport::modeOf(base), 0755u);
    EXPECT_EQ(testsupport::modeOf(base + "/a/b/lustrax"), 0700u);
    EXPECT_TRUE(fs::exists(base + "/a/b/lustrax/server.secret"));
    EXPECT_EQ(server->exitStatus(true), 0) << server->errors();
}

TEST_F(ServerStartTest, ADataFolderThatCannotBeMadeIsNamed) {
    // A plain file in the folder's place makes creation fail even for root, whom permission bits
    // would not stop.
    const std::string file = dir_.write("plain-file", "x");
    auto server = start({}, {"XDG_DATA_HOME=" + file, "LUSTRAX_LISTEN=127.0.0.1:0"});
    EXPECT_EQ(server->exitStatus(), 1);
    EXPECT_NE(server->errors().find("cannot create the data folder " + file + "/lustrax"), std::string::npos)
        << server->errors();
}

struct BadLine {
    std::vector<std::string> args;
    std::string says;
};

// ServerStartTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ServerCommandLine : public ServerStartTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(ServerCommandLine, IsRefusedWithItsReason) {
    // The home folder is named but not created, so its absence afterwards proves that the command
    // line was checked before any folder was made.
    auto server = start(GetParam().args, {"HOME=" + (dir_ / "home")});
    EXPECT_EQ(server->exitStatus(), 2);
    EXPECT_NE(server->errors().find("lustrax-server: " + GetParam().says), std::string::npos)
        << server->errors();
    EXPECT_FALSE(fs::exists(dir_ / "home")) << "nothing is made for a refused command line";
}

// The first three rows give one unknown option bare, with a separate value and with a joined
// value; the message names just the option each time.
INSTANTIATE_TEST_SUITE_P(Table, ServerCommandLine,
                         ::testing::Values(BadLine{{"--bogus"}, "unknown option --bogus"},
                                           BadLine{{"--bogus", "1"}, "unknown option --bogus"},
                                           BadLine{{"--bogus=1"}, "unknown option --bogus"},
                                           BadLine{{"serve"}, "unexpected argument \"serve\""},
                                           BadLine{{"--listen"}, "--listen needs a value"},
                                           BadLine{{"--public-url"}, "--public-url needs a value"},
                                           BadLine{{"--threads", "many"}, "--threads needs a whole number"}));

TEST_F(ServerStartTest, APortAlreadyTakenIsNamed) {
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one, and getsockname then reads back which it
    // was. The socket is kept open until the server has failed on it.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof addr;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &length);
    const std::string listen = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    auto args = own(dir_ / "server.sqlite");
    args[1] = listen;
    auto server = start(args);
    EXPECT_EQ(server->exitStatus(), 1);
    EXPECT_NE(server->errors().find("cannot listen on " + listen + ": "), std::string::npos)
        << server->errors();
    ::close(taken);
}

TEST_F(ServerStartTest, ASecondServerOnTheSameSqliteFileIsRefusedUntilTheFirstStops) {
    const std::string db = dir_ / "server.sqlite";
    auto first = start(own(db));
    ASSERT_GT(first->listeningPort(), 0) << first->errors();

    // The same file, also through a symbolic link to its folder.
    fs::create_directory_symlink(dir_.path(), dir_ / "link");
    // The lock must recognise the file and not its path, while the message repeats the path as the
    // user spelled it.
    for (const std::string& spelling : {db, dir_ / "link/server.sqlite"}) {
        auto second = start(own(spelling));
        EXPECT_EQ(second->exitStatus(), 1) << spelling;
        const std::string err = second->errors();
        EXPECT_NE(err.find("another lustrax-server (process "), std::string::npos) << err;
        EXPECT_NE(err.find("is using " + spelling), std::string::npos) << err;
    }
    // Another file is no conflict.
    auto other = start(own(dir_ / "other.sqlite"));
    EXPECT_GT(other->listeningPort(), 0) << other->errors();

    // The first server has to run through the whole loop above; only its exit frees the file for
    // the next one.
    EXPECT_EQ(first->exitStatus(true), 0) << first->errors();
    auto next = start(own(db));
    EXPECT_GT(next->listeningPort(), 0) << next->errors();
}

TEST_F(ServerStartTest, TheLockGoesWithAKilledServer) {
    const std::string db = dir_ / "server.sqlite";
    {
        // Leaving this block destroys the Server, which kills and reaps it, so a lock that needs
        // an orderly shutdown to be released would fail the restart below.
        auto first = start(own(db));
        ASSERT_GT(first->listeningPort(), 0) << first->errors();
    }  // SIGKILL
    auto next = start(own(db));
    EXPECT_GT(next->listeningPort(), 0) << next->errors();
}

// The packaged environment file (/etc/default/lustrax-server) and --help name the same variables.
TEST_F(ServerStartTest, ThePackagedEnvironmentFileNamesEveryVariableOfTheHelp) {
    auto help = start({"--help"});
    // The exit is awaited before the text is read, which works only while the help fits in the
    // pipe's buffer; a longer text would block the child.
    ASSERT_EQ(help->exitStatus(), 0);
    // Read from the test's own environment; the filter applies to the child alone.
    const char* source = std::getenv("LUSTRAX_SOURCE_DIR");
    ASSERT_TRUE(source);
    const std::string envFile =
        testsupport::readAll(std::string(source) + "/packaging/server/lustrax-server.env");
    ASSERT_FALSE(envFile.empty());
    // A name ends at the first character that is no capital or underscore, so "LUSTRAX_LISTEN=x"
    // gives LUSTRAX_LISTEN. The set folds repeated mentions into one.
    auto variables = [](const std::string& text) {
        std::set<std::string> names;
        const std::regex name("LUSTRAX_[A-Z_]+");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
             ++it)
            names.insert(it->str());
        return names;
    };
    const std::string text = help->output();
    const std::set<std::string> inHelp = variables(text), inFile = variables(envFile);
    // Without a minimum, two empty sets would compare equal and the test would prove nothing.
    EXPECT_GE(inHelp.size(), 12u) << text;
    EXPECT_EQ(inFile, inHelp);
}

}  // namespace
