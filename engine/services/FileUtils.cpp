// File utilities: search-path lookup of asset names, whole-file reads, the writable directory
// and atomic writes (temporary file in the same directory, fsync, rename).
#include "engine/services/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Guards the three variables below. It is not recursive: code holding it may call only helpers
// that take no lock, as writablePath() does with createDirectories().
std::mutex g_filesMutex;
std::vector<std::string> g_searchPaths;
std::string g_writablePath;  // with a trailing '/', "" until first asked or set
bool g_writableReady = false;

// Makes joining a plain concatenation: "assets" becomes "assets/". An empty string stays empty,
// because adding a slash would turn it into the root.
std::string withSlash(std::string directory) {
    if (!directory.empty() && directory.back() != '/') directory.push_back('/');
    return directory;
}

// stat() follows symbolic links, so a link to a regular file counts as one.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdg && xdg[0] == '/') return withSlash(xdg) + "lustrax/";
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] ? home : "";
    if (homeDir.empty()) {
        // The user database is asked only when HOME is unset or empty; /tmp is the last resort.
        if (const passwd* entry = ::getpwuid(::getuid())) homeDir = entry->pw_dir ? entry->pw_dir : "";
    }
    if (homeDir.empty()) homeDir = "/tmp";
    return withSlash(homeDir) + ".local/share/lustrax/";
}

}  // namespace

// Builds the path one part at a time: "/a/b" tries "/a", then "/a/b". A relative path starts from
// the working directory.
bool FileUtils::createDirectories(const std::string& directory) {
    if (directory.empty()) return false;
    std::string partial;
    std::stringstream parts(directory);
    std::string part;
    if (directory[0] == '/') partial = "/";
    while (std::getline(parts, part, '/')) {
        // Leading and doubled slashes give empty parts.
        if (part.empty()) continue;
        partial += part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        partial += '/';
    }
    struct stat info {};
    // EEXIST is also what mkdir reports for a plain file of that name, so the final check makes
    // sure a directory is there.
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Works on the text alone and never touches the disk: "/a/b.txt" gives "/a".
std::string FileUtils::directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(g_filesMutex);
    g_searchPaths.clear();
    for (const auto& path : paths) g_searchPaths.push_back(withSlash(path));
}

void FileUtils::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_filesMutex);
    g_searchPaths.push_back(withSlash(path));
}

const std::vector<std::string>& FileUtils::searchPaths() { return g_searchPaths; }

std::string FileUtils::fullPathForFilename(const std::string& name) {
    if (name.empty()) return "";
    // Absolute names skip the search paths, and so need no lock.
    if (name[0] == '/') return exists(name) ? name : "";
    std::lock_guard<std::mutex> lock(g_filesMutex);
    for (const auto& directory : g_searchPaths) {
        std::string candidate = directory + name;
        // The first match wins, so an earlier search path overrides a later one holding the same
        // name.
        if (exists(candidate)) return candidate;
    }
    // Without search paths a relative name means the working directory.
    if (g_searchPaths.empty() && exists(name)) return name;
    return "";
}

bool FileUtils::isFileExist(const std::string& name) {
    std::string path = fullPathForFilename(name);
    return !path.empty() && isRegularFile(path);
}

std::string FileUtils::getStringFromFile(const std::string& name) {
    std::string path = fullPathForFilename(name);
    // An empty file also yields "", so callers needing the difference must ask isFileExist().
    if (path.empty() || !isRegularFile(path)) return "";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string FileUtils::writablePath() {
    std::lock_guard<std::mutex> lock(g_filesMutex);
    // An empty path, whether never set or set to "", selects the default.
    if (g_writablePath.empty()) g_writablePath = defaultWritablePath();
    if (!g_writableReady) {
        // The flag stays false after a failure, so the next call tries again; the path is returned
        // either way.
        g_writableReady = createDirectories(g_writablePath);
        if (!g_writableReady) {
            engine::log("FileUtils: cannot create the writable directory %s: %s", g_writablePath.c_str(),
                        std::strerror(errno));
        }
    }
    return g_writablePath;
}

void FileUtils::setWritablePath(const std::string& directory) {
    std::lock_guard<std::mutex> lock(g_filesMutex);
    // Nothing is created here; clearing the flag leaves that to the next writablePath() call.
    g_writablePath = withSlash(directory);
    g_writableReady = false;
}

bool FileUtils::writeFile(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    // writablePath() takes g_filesMutex, so writeFile() must not be called with it held.
    std::string target = path[0] == '/' ? path : writablePath() + path;
    std::string directory = directoryOf(target);
    if (!createDirectories(directory)) {
        engine::log("FileUtils: cannot create the directory of %s", target.c_str());
        return false;
    }

    // Being in the target's own directory keeps the rename within one file system. mkstemp()
    // replaces the X's with a unique suffix, so concurrent writers do not share a temporary file.
    std::string temporary = target + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        engine::log("FileUtils: cannot write %s: %s", target.c_str(), std::strerror(errno));
        return false;
    }
    size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        // write() may take only part of the data, so each round continues after the bytes already
        // written; an interrupted call is repeated.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it visible under the real name.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Closed even after a failed write, to release the descriptor; an error reported here also
    // counts as a failure.
    if (::close(fd) != 0) ok = false;
    // The rename comes last and replaces an existing target in one step, so a failure before it
    // leaves the old file untouched.
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        engine::log("FileUtils: cannot write %s: %s", target.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the directory helps the rename itself survive a crash. The new file is already in
    // place, so a failure here does not change the result.
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace engine
