// BrowserLauncher on the desktop: posix_spawn of the browser program, reaped when it is done.
#include "platform/BrowserLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "engine/base/Log.h"

extern char** environ;

bool launchBrowser(const std::string& program, const std::string& url) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = program.find('/') != std::string::npos
                 ? posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                 : posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        engine::log("Open link: cannot start %s (error %d)", program.c_str(), rc);
        return false;
    }
    // Reap the opener when it is done so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool launchHelpPage(const std::string& program, const std::string& path) {
    return launchBrowser(program, path);
}
