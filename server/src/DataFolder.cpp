// Creates the data folder path the way `mkdir -p -m 0700` would, leaving existing folders as
// they are.
#include "server/src/DataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lustrax::server {

namespace {

// Picks the base folder from the environment, creates each missing level of the path below it and
// returns the result. An empty variable counts as unset, and without either one the current folder
// is used.
std::string baseFolder() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return x;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share";
    return ".";
}

void makeFolders(const std::string& path) {
    // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::runtime_error("cannot create the data folder " + part + ": " + std::strerror(errno));
        }
        if (end == std::string::npos) break;
    }
    struct stat st {};
    // EEXIST is also reported for a plain file, so the final path is checked to be a folder.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw std::runtime_error("the data folder " + path + " is not a folder");
    }
}

}  // namespace

std::string makeDataFolder() {
    const std::string dir = baseFolder() + "/lustrax";
    makeFolders(dir);
    return dir;
}

}  // namespace lustrax::server
