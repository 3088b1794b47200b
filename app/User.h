// The player record: identity from the server, currencies, lives, level progress and owned
// powerups. ME is this device's player; leaderboard entries are plain copies.
#pragma once
#include <string>

#include "game/GemTypes.h"

class User {
public:
    std::string szName;
    std::string szImageUrl;
    std::string szEmail;
    bool bGuest = false;
    std::string szTagline;
    std::string szCountry;
    std::string szClientKey;
    int nLevel = 0;
    int nGold = 0;
    int nGem = 0;
    int nLife = 0;
    int nScore = 0;
    int nLeague = 0;
    int nPowerup[GEM_POWERUP_COUNT] = {0, 0, 0, 0};
    bool bFirstPlaying = false;

    User() = default;

    // A new record with the defaults of initUser; the caller owns it.
    static User* createUser();
    // Defaults for a player nobody has loaded yet (image URL, country and client key untouched).
    User* initUser();

    // Per-name values from the key-value store ("cnt_level_%s" and so on).
    void readGameData();
    // Level, gold, gems, score, lives under the name keys, then "IS_FIRSTPLAYING".
    void saveGameData();

    void addPowerup(int kind);
    void removePowerup(int kind);

    // nScore holds a total score: turns it into a level and the remainder inside it.
    void calculateLevel();
    // nScore holds the progress inside the current level: applies every level-up it earns.
    void checkForLevelUp();
};
