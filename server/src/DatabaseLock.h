// One server per SQLite file: an exclusive lock on "<file>.lock" beside it, held for the life of
// the process (the kernel lets it go when the process ends, however it ends). A second server on
// the same file is refused at start instead of sharing it unnoticed; several instances share a
// PostgreSQL database instead.
#pragma once
#include <string>

namespace lustrax::server {

class DatabaseLock {
public:
    // Takes the lock of the SQLite file at `path`; throws, naming the file and the process that
    // holds it, when another server has it.
    explicit DatabaseLock(const std::string& path);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace lustrax::server
