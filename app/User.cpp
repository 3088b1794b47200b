// The player record and its per-name storage.
#include "app/User.h"

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "engine/services/KeyValueStore.h"

namespace {

// The player's name is part of the key, so several players keep separate values in one store.
// "IS_FIRSTPLAYING" is used without a name and is therefore shared by them.
std::string nameKey(const char* prefix, const std::string& name) { return prefix + name; }

std::string powerupKey(const std::string& name, int kind) {
    return "cnt_powerup_" + name + "_" + std::to_string(kind);
}

// Guards the index into nPowerup: a kind outside the array is ignored by the callers, not clamped.
bool validKind(int kind) { return kind >= 0 && kind < GEM_POWERUP_COUNT; }

// The last row of the level table is the final level: it is never completed, so the level rules
// never look past the table (the score keeps growing there instead).
int lastLevel() { return LEVELINFO.empty() ? 0 : static_cast<int>(LEVELINFO.size()) - 1; }

// Callers test this before reading LEVELINFO[level], so it also keeps that index in range. With 10
// rows, level 8 can rise and level 9 cannot; with an empty table no level can.
bool canLevelUpFrom(int level) { return level >= 0 && level < lastLevel(); }

}  // namespace

User* User::createUser() {
    User* user = new User();
    user->initUser();
    return user;
}

User* User::initUser() {
    szName.clear();
    szEmail.clear();
    bGuest = false;
    szTagline.clear();
    nLevel = 0;
    nGold = 0;
    nGem = 0;
    nLife = 1;
    nScore = 0;
    nLeague = 0;
    for (int& count : nPowerup) count = 0;
    bFirstPlaying = true;
    return this;
}

// szName must be set first, because it is part of nearly every key read here. Missing keys give
// the starting values of a new player, which differ from those of initUser.
void User::readGameData() {
    auto& store = engine::KeyValueStore::shared();
    nLevel = store.getInt(nameKey("cnt_level_", szName), 0);
    nGold = store.getInt(nameKey("cnt_gold_", szName), 10);
    nGem = store.getInt(nameKey("cnt_coin_", szName), 2000);
    nScore = store.getInt(nameKey("score_", szName), 0);
    nLife = store.getInt(nameKey("cnt_life_", szName), 5);
    bFirstPlaying = store.getBool("IS_FIRSTPLAYING", true);
    for (int kind = 0; kind < GEM_POWERUP_COUNT; ++kind) {
        // Depends on bFirstPlaying having been read above: a first-time player with no stored
        // count starts with one POWERUP_COLOR.
        int fallback = (kind == POWERUP_COLOR && bFirstPlaying) ? 1 : 0;
        nPowerup[kind] = store.getInt(powerupKey(szName, kind), fallback);
    }
    // A stored level from a longer table (or a damaged store) must not index past this one.
    if (!LEVELINFO.empty() && (nLevel < 0 || nLevel > lastLevel())) {
        engine::log("Stored level %d is outside the level table, using %d", nLevel,
                    nLevel < 0 ? 0 : lastLevel());
        // With 10 rows a stored 12 becomes 9 and a stored -3 becomes 0. Only the record changes
        // here; the store keeps the old number until saveGameData runs.
        nLevel = nLevel < 0 ? 0 : lastLevel();
    }
}

// Powerup counts are not written here, since addPowerup and removePowerup store each change at
// once.
void User::saveGameData() {
    auto& store = engine::KeyValueStore::shared();
    store.setInt(nameKey("cnt_level_", szName), nLevel);
    store.setInt(nameKey("cnt_gold_", szName), nGold);
    store.setInt(nameKey("cnt_coin_", szName), nGem);
    store.setInt(nameKey("score_", szName), nScore);
    store.setInt(nameKey("cnt_life_", szName), nLife);
    store.setBool("IS_FIRSTPLAYING", bFirstPlaying);
}

void User::addPowerup(int kind) {
    if (!validKind(kind)) return;
    nPowerup[kind] += 1;
    engine::KeyValueStore::shared().setInt(powerupKey(szName, kind), nPowerup[kind]);
}

void User::removePowerup(int kind) {
    if (!validKind(kind) || nPowerup[kind] <= 0) return;
    nPowerup[kind] -= 1;
    engine::KeyValueStore::shared().setInt(powerupKey(szName, kind), nPowerup[kind]);
}

// Starts again from level 0 and grants no gold, lives or bonus. With xp 100 and 200 in the first
// rows, a total of 250 gives level 1 and leaves 150. The total is consumed, so a second call would
// treat that 150 as a new total.
void User::calculateLevel() {
    engine::log("Your Saved Score is %d", nScore);
    nLevel = 0;
    while (canLevelUpFrom(nLevel) && nScore >= LEVELINFO[nLevel].xp) {
        nScore -= LEVELINFO[nLevel].xp;
        nLevel += 1;
    }
    engine::log("Your Calculated Level is %d", nLevel);
    saveGameData();
}

void User::checkForLevelUp() {
    while (canLevelUpFrom(nLevel) && nScore >= LEVELINFO[nLevel].xp) {
        const LevelInfo& row = LEVELINFO[nLevel];
        // The bonus stays in the score and can help earn the next level in the same loop: score
        // 130, xp 100 and bonus 20 leave 50.
        nScore = nScore + row.bonus - row.xp;
        nGold += row.gold;
        nLife += row.life;
        nLevel += 1;
    }
    saveGameData();
}
