// The device-wide switches and the seeding of the random generator.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppTestSupport.h"
#include "app/GameState.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"

namespace {

// Checks how loadGameInfo and saveGameInfo move the three switches between the global flags and
// the key-value store, and how loading seeds the random generator. The stored FIRSTLOADING mark
// decides whether loading writes the defaults or only reads. Flags and clock are process-wide, so
// the fixture resets them around each test.
class GameInfo : public ::testing::Test {
protected:
    void SetUp() override { resetSwitches(); }
    void TearDown() override {
        resetSwitches();
        engine::WallClock::useSystem();
    }
    static void resetSwitches() { g_bMusic = g_bEffect = g_bLifeNotification = true; }
    engine::KeyValueStore& store() { return engine::KeyValueStore::shared(); }
    apptest::FreshStore fresh_;
};

TEST_F(GameInfo, FirstStartStoresAllThreeSwitchesOn) {
    engine::LogCapture log;
    loadGameInfo();
    EXPECT_TRUE(log.contains("Load Game Info...."));
    EXPECT_TRUE(store().getBool("FIRSTLOADING", false));
    for (const char* key : {"MUSIC", "EFFECT", "LIFE_NOTIFICATION"}) {
        EXPECT_TRUE(store().has(key)) << key;
        // The false default makes a missing key fail here instead of passing as on.
        EXPECT_TRUE(store().getBool(key, false)) << key;
    }
    EXPECT_TRUE(g_bMusic);
    EXPECT_TRUE(g_bEffect);
    EXPECT_TRUE(g_bLifeNotification);
}

TEST_F(GameInfo, LaterStartReadsTheStoredSwitches) {
    loadGameInfo();
    g_bMusic = false;
    saveGameInfo();
    // Turns the flag back on, so the false seen below can only have come from the store.
    resetSwitches();

    loadGameInfo();
    EXPECT_FALSE(g_bMusic);
    EXPECT_TRUE(g_bEffect);
    EXPECT_TRUE(g_bLifeNotification);
}

TEST_F(GameInfo, MissingSwitchesAfterTheFirstStartReadAsOn) {
    store().setBool("FIRSTLOADING", true);
    g_bEffect = false;  // must be overwritten by the read default
    loadGameInfo();
    EXPECT_TRUE(g_bMusic);
    EXPECT_TRUE(g_bEffect);
    EXPECT_TRUE(g_bLifeNotification);
    EXPECT_FALSE(store().has("MUSIC"));  // a later start writes nothing
}

TEST_F(GameInfo, SeedsTheGeneratorWithTheWallClockSecond) {
    engine::WallClock::setFixed(1700000123);
    loadGameInfo();
    long first = lrand48();
    long second = lrand48();
    // Equal seeds give equal lrand48 sequences, so repeating both draws proves which seed
    // loadGameInfo used.
    srand48(1700000123);
    EXPECT_EQ(lrand48(), first);
    EXPECT_EQ(lrand48(), second);
}

}  // namespace
