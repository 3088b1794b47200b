// Shared pieces of the app tests: a temporary folder, a fresh key-value store in it, and a way to
// put the process-wide tables back to their start-up state.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/GameState.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"

namespace apptest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lustrax-app-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path full = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
        return full.string();
    }

private:
    std::string path_;
};

// A store on its own file for the length of one test.
class FreshStore {
public:
    FreshStore() { engine::KeyValueStore::shared().open(folder_.path() + "/settings.sqlite"); }
    ~FreshStore() { engine::KeyValueStore::shared().close(); }
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
};

// The levels every row of which needs 100, carries 10 over and grants 1 gold and 1 life.
inline std::vector<LevelInfo> uniformLevels(int rows) {
    std::vector<LevelInfo> levels;
    for (int i = 0; i < rows; ++i) {
        LevelInfo row;
        row.xp = 100;
        row.bonus = 10;
        row.gold = 1;
        row.life = 1;
        levels.push_back(row);
    }
    return levels;
}

}  // namespace apptest
