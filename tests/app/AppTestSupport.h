// Shared pieces of the app tests: a temporary folder, a fresh key-value store in it, and a way to
// put the process-wide tables back to their start-up state.
#pragma once
#include <string>
#include <vector>

#include "app/GameState.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "tests/support/TempDir.h"

namespace apptest {

// The app tests' folders keep their own name prefix.
class TempFolder : public testsupport::TempDir {
public:
    TempFolder() : TempDir("lustrax-app") {}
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
