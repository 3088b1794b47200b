// A program run by a test as a real process: its arguments and environment as given, standard
// output and error into files the test reads while it runs; killed and reaped at the end.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace testsupport {

// This process's environment without the variables whose names start with one of `dropPrefixes`,
// plus `extra` ("NAME=value", later ones win by coming last).
inline std::vector<std::string> environmentWith(const std::vector<std::string>& extra,
                                                const std::vector<std::string>& dropPrefixes = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool drop = false;
        for (const std::string& p : dropPrefixes) drop = drop || v.rfind(p, 0) == 0;
        for (const std::string& x : extra)
            drop = drop || v.substr(0, v.find('=') + 1) == x.substr(0, x.find('=') + 1);
        if (!drop) env.push_back(v);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& outPath, const std::string& errPath)
        : outPath_(outPath), errPath_(errPath) {
        std::vector<std::string> a = argv, e = env;
        std::vector<char*> ca, ce;
        for (auto& s : a) ca.push_back(s.data());
        ca.push_back(nullptr);
        for (auto& s : e) ce.push_back(s.data());
        ce.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&pid_, ca[0], &fa, nullptr, ca.data(), ce.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    std::string out() const { return readAll(outPath_); }
    std::string err() const { return readAll(errPath_); }

    // Waits until `done` holds for (stdout, stderr) or the process ends; false after timeoutMs.
    bool waitFor(const std::function<bool(const std::string&, const std::string&)>& done, int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            if (done(out(), err())) return true;
            if (pid_ <= 0 || ::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return done(out(), err());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // SIGTERM, then the exit status (128 + signal when killed); -1 when it did not end in 20 s.
    int stop() {
        if (pid_ <= 0) return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 400; ++i) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    std::string outPath_, errPath_;
};

}  // namespace testsupport
