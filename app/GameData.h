// Static game data: the level table, the super-cube patterns, the shop's articles and the
// country codes with a flag picture, plus the reply status test every reply parser uses.
#pragma once
#include <string>
#include <vector>

#include "game/GemTypes.h"

struct LevelInfo {
    int xp = 0;     // score needed to complete this level
    int bonus = 0;  // score carried into the next level on completion
    int life = 0;   // lives granted on completion
    int gold = 0;   // gold granted on completion
};

enum PayProduct {
    PRODUCT_POWERUP = 0,
    PRODUCT_GOLD = 1,
    PRODUCT_GEM = 2,
    PRODUCT_LIFE = 3,
};
constexpr int PAY_PRODUCT_COUNT = 4;

enum PayThing {
    PAY_GOLD = 0,
    PAY_GEM = 1,
    PAY_MONEY = 2,
    PAY_VIDEO = 3,
};

struct PurchaseItem {
    PayProduct product;
    PayThing payThing;
    int itemId;
    float amount;
    float price;
    GemPowerUp powerUp;

    PurchaseItem(PayProduct product_, PayThing payThing_, float amount_, float price_, int itemId_,
                 GemPowerUp powerUp_)
        : product(product_),
          payThing(payThing_),
          itemId(itemId_),
          amount(amount_),
          price(price_),
          powerUp(powerUp_) {}
};

constexpr int FLAG_COUNT = 251;

// Reads "Data/supercube.csv" into g_nSuperCube and "Data/levelling.xml" into LEVELINFO.
void loadData();
// Creates ME (User::createUser) and builds vPurchaseItem.
void loadUserData();
// True exactly when status is "OK".
bool getResult(const std::string& status);

// The two parsers loadData runs, usable on their own. parseSuperCube appends complete rows of 8.
void parseSuperCube(const std::string& text, std::vector<std::vector<int>>& rows);
// Appends one LevelInfo per level element; returns false (and logs) on malformed XML.
bool parseLevelling(const std::string& text, std::vector<LevelInfo>& levels);
// True when code is one of the 251 codes of g_szFlag.
bool hasFlag(const std::string& code);
