// Static game data: the two data file loaders, the shop's article table and the flag codes.
#include "app/GameData.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "app/GameState.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"

// Fills the level, pattern and shop tables and holds the country codes that have a flag. loadData
// reads two text files and passes each to a parser that appends to the vector it is given, so a
// second run would add all the rows again. loadUserData clears the shop table before building it
// and swaps in a new player record. Both write to globals defined in app/GameState.cpp, which rely
// on this start-up work being done before screens read them.
const char* const g_szFlag[FLAG_COUNT] = {
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AN", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ",
    "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BR", "BS", "BT", "BV",
    "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN", "CO", "CR", "CS",
    "CU", "CV", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE", "EG", "EH", "ER", "ES",
    "ET", "EU", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF", "GG", "GH", "GI", "GL",
    "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM", "HN", "HR", "HT", "HU", "ID",
    "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM", "JO", "JP", "KE", "KG", "KH", "KI",
    "KM", "KN", "KP", "KR", "KV", "KW", "KY", "KZ", "LA", "LB", "LC", "LI", "LK", "LR", "LS", "LT", "LU",
    "LV", "LY", "MA", "MC", "MD", "ME", "MG", "MH", "MK", "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS",
    "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA", "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR",
    "NU", "NZ", "OM", "PA", "PE", "PF", "PG", "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY",
    "QA", "RE", "RO", "RS", "RU", "RW", "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL",
    "SM", "SN", "SO", "SR", "SS", "ST", "SV", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL",
    "TM", "TN", "TO", "TP", "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UK", "UM", "US", "UY", "UZ", "VA",
    "VC", "VE", "VG", "VI", "VN", "VU", "WF", "WS", "YE", "YT", "ZA", "ZM", "ZW",
};

bool hasFlag(const std::string& code) {
    // A linear scan with an exact, case-sensitive match: "DE" is found, while "de" and an empty
    // code are not.
    for (const char* flag : g_szFlag) {
        if (code == flag) return true;
    }
    return false;
}

bool getResult(const std::string& status) { return status == "OK"; }

namespace {

// One decimal int the way a stream extraction reads it: white space skipped, optional sign,
// digits. False at end of text, at anything else and when the value does not fit in an int.
bool readInt(const std::string& text, size_t& pos, int& value) {
    // Work on a copy of the position: pos and value change only on success, so after a failure the
    // caller still has its old position.
    size_t at = pos;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    long long magnitude = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        magnitude = magnitude * 10 + (text[at] - '0');
        // The limit is one above INT_MAX so that the digits of INT_MIN, 2147483648, get through;
        // the sign check below then refuses them without a minus. Stopping here also keeps a long
        // run of digits from overflowing magnitude.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
        ++at;
    }
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX || signedValue < INT_MIN) return false;
    value = static_cast<int>(signedValue);
    pos = at;
    return true;
}

// The C library's decimal conversion, kept inside int: a missing attribute is "" and gives 0.
int attributeInt(const pugi::xml_node& node, const char* name) {
    // strtol stops at the first character that is not part of the number, so "250xp" gives 250 and
    // "abc" gives 0. Where long is wider than int, the two checks below pin the result to the int
    // range instead of letting the cast change it.
    long value = std::strtol(node.attribute(name).value(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// Reads until the first thing that is not an int, then drops a row still short of 8 values. Twenty
// numbers therefore give two rows, and the last four are lost.
void parseSuperCube(const std::string& text, std::vector<std::vector<int>>& rows) {
    std::vector<int> row;
    size_t pos = 0;
    int value = 0;
    while (readInt(text, pos, value)) {
        row.push_back(value);
        // Steps over one separator only. Other white space, such as the \r of a Windows line end,
        // is skipped by the next readInt, but an empty field as in "1,,2" ends the parse at the
        // second comma.
        if (pos < text.size() && (text[pos] == ',' || text[pos] == '\n')) ++pos;
        // Rows are formed by count, not by line.
        if (row.size() == 8) {
            rows.push_back(row);
            row.clear();
        }
    }
}

bool parseLevelling(const std::string& text, std::vector<LevelInfo>& levels) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_string(text.c_str(), pugi::parse_default);
    if (!result) {
        engine::log("XML Parse Failed!");
        engine::log("%s", result.description());
        return false;
    }
    engine::log("XML Parse Success!");
    pugi::xml_node levelsNode = doc.child("database").child("levels");
    // Levels are appended in document order, which fixes their index in the vector. If database or
    // levels is absent, pugixml returns an empty node, the loop does not run and the result is
    // still true.
    for (pugi::xml_node level = levelsNode.child("level"); level; level = level.next_sibling("level")) {
        LevelInfo info;
        info.xp = attributeInt(level, "xp");
        info.bonus = attributeInt(level, "bonus");
        info.gold = attributeInt(level, "gold");
        info.life = attributeInt(level, "life");
        levels.push_back(info);
    }
    return true;
}

void loadData() {
    engine::log("Loading Datas....");
    engine::FileUtils::addSearchPath("Data");

    std::string superCube = engine::FileUtils::getStringFromFile("Data/supercube.csv");
    parseSuperCube(superCube, g_nSuperCube);

    std::string levelling = engine::FileUtils::getStringFromFile("Data/levelling.xml");
    engine::log("%s", levelling.c_str());
    parseLevelling(levelling, LEVELINFO);

    engine::log("Loading Datas finished....");
}

void loadUserData() {
    // ME held the default record of the process start; nobody else points at it yet.
    User* previous = ME;
    ME = User::createUser();
    // Deleted only after ME points at the new record, so ME does not refer to freed memory.
    delete previous;

    vPurchaseItem.clear();
    // One list per PayProduct value, so the enum serves directly as the index. The size must be
    // set before the references below are taken, since resizing the outer vector could invalidate
    // them.
    vPurchaseItem.resize(PAY_PRODUCT_COUNT);
    auto& powerups = vPurchaseItem[PRODUCT_POWERUP];
    // The arguments run product, payment, amount, price, item id, power-up: one bomb costs 300
    // gems and has id 10. Ids are unique across all four lists, not just within one.
    powerups.emplace_back(PRODUCT_POWERUP, PAY_GEM, 1.0f, 300.0f, 10, POWERUP_BOMB);
    powerups.emplace_back(PRODUCT_POWERUP, PAY_GEM, 1.0f, 1200.0f, 11, POWERUP_COLOR);
    powerups.emplace_back(PRODUCT_POWERUP, PAY_GOLD, 1.0f, 2.0f, 12, POWERUP_BLACKHOLE);
    powerups.emplace_back(PRODUCT_POWERUP, PAY_GOLD, 1.0f, 3.0f, 13, POWERUP_SORT);

    auto& gold = vPurchaseItem[PRODUCT_GOLD];
    gold.emplace_back(PRODUCT_GOLD, PAY_MONEY, 10.0f, 1.99f, 0, POWERUP_NONE);
    gold.emplace_back(PRODUCT_GOLD, PAY_MONEY, 55.0f, 9.99f, 1, POWERUP_NONE);
    gold.emplace_back(PRODUCT_GOLD, PAY_MONEY, 320.0f, 49.99f, 2, POWERUP_NONE);
    gold.emplace_back(PRODUCT_GOLD, PAY_MONEY, 700.0f, 99.99f, 3, POWERUP_NONE);

    auto& gems = vPurchaseItem[PRODUCT_GEM];
    gems.emplace_back(PRODUCT_GEM, PAY_MONEY, 2000.0f, 1.99f, 4, POWERUP_NONE);
    gems.emplace_back(PRODUCT_GEM, PAY_MONEY, 11000.0f, 9.99f, 5, POWERUP_NONE);
    gems.emplace_back(PRODUCT_GEM, PAY_MONEY, 55000.0f, 49.99f, 6, POWERUP_NONE);
    gems.emplace_back(PRODUCT_GEM, PAY_MONEY, 120000.0f, 99.99f, 7, POWERUP_NONE);

    auto& lives = vPurchaseItem[PRODUCT_LIFE];
    lives.emplace_back(PRODUCT_LIFE, PAY_GOLD, 1.0f, 5.0f, 8, POWERUP_NONE);
    lives.emplace_back(PRODUCT_LIFE, PAY_VIDEO, 1.0f, 1.0f, 9, POWERUP_NONE);
}
