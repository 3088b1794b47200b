// The process-wide game state: the current scene's identifier and layer, the device's player,
// the game clock, the sound and notification switches, the server table and the static tables.
// Everything here lives on the main thread; nothing guards it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "app/GameData.h"
#include "game/GemTypes.h"

namespace engine {
class Node;
}
class User;
class GameTime;

// Scene identifiers written into SCENEID.
enum SceneId {
    SCENE_LOADING = 0,
    SCENE_LOGIN = 1,
    SCENE_MAIN = 4,
    SCENE_MAIN_SETTING = 5,
    SCENE_GAME = 6,
    SCENE_RESULT = 8,
    SCENE_FRIEND = 9,
    SCENE_STATISTIC = 10,
};

extern int SCENEID;
extern engine::Node* CURRENT_LAYER;
extern User* ME;
extern GameTime* GAMETIME;

extern bool g_bMusic;
extern bool g_bEffect;
extern bool g_bLifeNotification;

extern std::string g_szClientKey;
extern std::map<std::string, std::vector<std::string>> g_mApi;

extern std::vector<LevelInfo> LEVELINFO;
extern std::vector<std::vector<int>> g_nSuperCube;
extern std::vector<std::vector<PurchaseItem>> vPurchaseItem;
extern const char* const g_szFlag[FLAG_COUNT];
extern std::vector<GemPowerUp> g_vPowerUp;

// The three switches in the key-value store ("FIRSTLOADING", "MUSIC", "EFFECT",
// "LIFE_NOTIFICATION"); loadGameInfo also seeds lrand48.
void loadGameInfo();
void saveGameInfo();

// The signed-in player's client key: the one sign-in stored, else the player record's.
std::string playerClientKey();
