// A scratch folder for a fuzz target, made once per process and removed at exit. On tmpfs
// (/dev/shm) when the machine has it, so that SQLite's syncs cost nothing and millions of runs
// do not wear a disk.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzzsupport {

inline const std::string& scratchFolder(const char* prefix) {
    static const std::string path = [prefix] {
        std::string base =
            ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) ::abort();
        static std::string made = pattern;
        ::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return path;
}

// Empties the folder between runs.
inline void clearFolder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

}  // namespace fuzzsupport
