// The key-value store's values: a settings file whose rows (key, type, value) or whole bytes
// came from anywhere (an older version, a damaged disk, a hand edit). The store must open it
// (or move it aside), every typed read must be defined, the player record must load in range,
// and whatever the game then writes must read back the same, also after reopening the file.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameData.h"
#include "app/GameState.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/services/KeyValueStore.h"
#include "fuzz/FuzzRequire.h"
#include "fuzz/FuzzTemp.h"

using fuzzsupport::require;

namespace {

const char* const KEYS[] = {"cnt_level_p", "cnt_gold_p",      "cnt_coin_p",      "score_p",
                            "cnt_life_p",  "IS_FIRSTPLAYING", "cnt_powerup_p_1", "MUSIC"};

void writeRows(const std::string& path, FuzzedDataProvider& in) {
    sqlite3* db = nullptr;
    require(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
    for (int row = 0; row < 16 && in.remaining_bytes() > 0; ++row) {
        std::string key = in.ConsumeBool() ? KEYS[in.ConsumeIntegralInRange<size_t>(0, std::size(KEYS) - 1)]
                                           : in.ConsumeRandomLengthString(32);
        std::string type = in.ConsumeRandomLengthString(2);
        std::string value = in.ConsumeRandomLengthString(64);
        sqlite3_bind_text(insert, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, type.data(), int(type.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, value.data(), int(value.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

bool sameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    parseLevelling(
        "<database><levels><level xp=\"800\" bonus=\"80\" gold=\"1\" life=\"1\"/>"
        "<level xp=\"900\" bonus=\"90\" gold=\"1\" life=\"1\"/></levels></database>",
        LEVELINFO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzsupport::scratchFolder("lustrax-fuzz-kv");
    fuzzsupport::clearFolder(folder);
    const std::string path = folder + "/settings.sqlite";
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        std::ofstream(path, std::ios::binary) << in.ConsumeRandomLengthString(4096);  // whatever bytes
    } else {
        writeRows(path, in);
    }

    auto& store = engine::KeyValueStore::shared();
    store.open(path);
    for (const char* key : KEYS) {
        store.getBool(key);
        store.getInt(key);
        store.getFloat(key);
        store.getString(key);
    }
    User user;
    user.szName = "p";
    user.readGameData();
    require(user.nLevel >= 0 && user.nLevel < int(LEVELINFO.size()));

    // What the game writes back reads back the same, now and after reopening the file.
    int number = in.ConsumeIntegral<int>();
    float fraction = in.ConsumeFloatingPoint<float>();
    bool flag = in.ConsumeBool();
    std::string text = in.ConsumeRemainingBytesAsString();
    store.setInt("cnt_gold_p", number);
    store.setFloat("f", fraction);
    store.setBool("IS_FIRSTPLAYING", flag);
    store.setString("s", text);
    for (int pass = 0; pass < 2; ++pass) {
        require(store.getInt("cnt_gold_p") == number);
        require(sameFloat(store.getFloat("f"), fraction));
        require(store.getBool("IS_FIRSTPLAYING") == flag);
        require(store.getString("s") == text);
        if (pass == 0 && !store.open(path)) break;  // kept in memory only: nothing to reopen
    }
    store.close();
    return 0;
}
