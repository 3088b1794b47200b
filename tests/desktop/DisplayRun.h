// Tests that need a display run themselves again under `xvfb-run -a` (one private X server per
// test), so the suite works whether or not ctest itself has a display.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace desktoptest {

inline constexpr const char* kInXvfb = "LUSTRAX_TEST_IN_XVFB";

// Runs argv (argv[0] looked up on PATH) and returns its exit status, or -1 when it did not exit.
inline int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when the calling test should run its body here. Otherwise the current test has just run
// under xvfb-run in a child process, and its outcome has been recorded.
inline bool runsWithDisplay() {
    if (std::getenv(kInXvfb)) return true;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        ADD_FAILURE() << "cannot find the test executable";
        return false;
    }
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const int rc = runProgram({"xvfb-run", "-a", "env", std::string(kInXvfb) + "=1", "SDL_VIDEODRIVER=x11",
                               std::string(self), "--gtest_filter=" + filter});
    EXPECT_EQ(rc, 0) << filter << " failed under xvfb-run (output above)";
    return false;
}

}  // namespace desktoptest
