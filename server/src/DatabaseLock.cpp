// flock(2) on a file of its own: SQLite's own POSIX locks on the database file stay untouched.
#include "server/src/DatabaseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lustrax::server {

namespace {

// The same file under two spellings (relative, through a symbolic link) gets the same lock.
std::string lockPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    return (ec ? path : real.string()) + ".lock";
}

std::string holderOf(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string pid(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid.empty() ? "" : " (process " + pid + ")";
}

}  // namespace

DatabaseLock::DatabaseLock(const std::string& path) {
    const std::string lock = lockPath(path);
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open the lock file " + lock + ": " + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        const std::string holder = holderOf(fd_);
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK) {
            throw std::runtime_error("another lustrax-server" + holder + " is using " + path + " (it holds " +
                                     lock + "); stop it first, or run several instances on PostgreSQL");
        }
        throw std::runtime_error("cannot lock " + lock + ": " + std::strerror(err));
    }
    // Who holds it, for the refusal of the next one.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool noted = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) > 0;
    (void)noted;  // without it the lock holds all the same; only the refusal lacks the number
}

DatabaseLock::~DatabaseLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace lustrax::server
