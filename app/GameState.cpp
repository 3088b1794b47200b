// The process-wide game state and the device-wide switches.
#include "app/GameState.h"

#include <cstdlib>

#include "app/Clock.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/services/KeyValueStore.h"

// Defines the globals shared by the whole game and moves the three switches between them and the
// key-value store. loadGameInfo runs first at start-up; the tables stay empty until loadData and
// loadUserData fill them.
int SCENEID = 0;
engine::Node* CURRENT_LAYER = nullptr;
// Start-up replaces this default record once (loadUserData).
User* ME = new User();
// Its nCycleTime is 0, outside the 26 to 145 cycle, until update() first runs.
GameTime* GAMETIME = new GameTime(0, 0);

bool g_bMusic = true;
bool g_bEffect = true;
bool g_bLifeNotification = true;

std::string g_szClientKey;
std::map<std::string, std::vector<std::string>> g_mApi;

std::vector<LevelInfo> LEVELINFO;
std::vector<std::vector<int>> g_nSuperCube;
std::vector<std::vector<PurchaseItem>> vPurchaseItem;
std::vector<GemPowerUp> g_vPowerUp;

void loadGameInfo() {
    engine::log("Load Game Info....");
    seedRandom(static_cast<long>(currentTimeSeconds()));

    auto& store = engine::KeyValueStore::shared();
    // On the first run the switches still hold their defaults, so these are saved rather than
    // read. Seeding comes before this early return, so that run gets a seed too.
    if (!store.getBool("FIRSTLOADING", false)) {
        store.setBool("FIRSTLOADING", true);
        saveGameInfo();
        return;
    }
    g_bMusic = store.getBool("MUSIC", true);
    g_bEffect = store.getBool("EFFECT", true);
    g_bLifeNotification = store.getBool("LIFE_NOTIFICATION", true);
}

void saveGameInfo() {
    auto& store = engine::KeyValueStore::shared();
    store.setBool("MUSIC", g_bMusic);
    store.setBool("EFFECT", g_bEffect);
    store.setBool("LIFE_NOTIFICATION", g_bLifeNotification);
}

std::string playerClientKey() {
    if (!g_szClientKey.empty() || !ME) return g_szClientKey;
    return ME->szClientKey;
}
