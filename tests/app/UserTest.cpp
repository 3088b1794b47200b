// The player record: defaults, per-name storage, powerups and the two level rules.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/GameState.h"
#include "app/User.h"
#include "engine/base/Log.h"

namespace {

// Checks how User loads, saves and levels up against the shared key-value store and the global
// level table LEVELINFO. A test sets szName first, because the name is part of most keys, then
// calls readGameData, changes fields and calls saveGameData; powerup counts are stored by
// addPowerup and removePowerup instead. A second User object, or a direct look at the store, shows
// what was really written. Both the store and the table are shared state, so the fixtures start
// each test fresh and empty the table afterwards.
class UserStore : public ::testing::Test {
protected:
    void SetUp() override { LEVELINFO = apptest::uniformLevels(10); }
    void TearDown() override { LEVELINFO.clear(); }
    engine::KeyValueStore& store() { return engine::KeyValueStore::shared(); }
    // New for each test. The starting amounts and the free powerup depend on keys being absent, so
    // values left by an earlier test would change the results.
    apptest::FreshStore fresh_;
};

TEST(UserDefaults, InitUserSetsDefaultsAndKeepsImageCountryAndKey) {
    User user;
    // nLife tells the stages apart: 0 after construction, 1 after initUser, and 5 once
    // readGameData has met a new name.
    EXPECT_EQ(user.nLife, 0);
    EXPECT_FALSE(user.bFirstPlaying);
    user.szImageUrl = "http://img";
    user.szCountry = "DE";
    user.szClientKey = "key";
    user.szName = "Someone";
    user.nGold = 99;
    user.nPowerup[2] = 4;
    // initUser returns the object itself and resets it in place, apart from the three fields
    // checked at the end.
    EXPECT_EQ(user.initUser(), &user);
    EXPECT_EQ(user.szName, "");
    EXPECT_EQ(user.nGold, 0);
    EXPECT_EQ(user.nLife, 1);
    EXPECT_EQ(user.nPowerup[2], 0);
    EXPECT_TRUE(user.bFirstPlaying);
    EXPECT_EQ(user.szImageUrl, "http://img");
    EXPECT_EQ(user.szCountry, "DE");
    EXPECT_EQ(user.szClientKey, "key");
}

TEST_F(UserStore, NewNameGetsStartingAmountsAndAFreeColorChange) {
    User user;
    user.szName = "Newcomer";
    // Needs szName to be set already, since the stored values are looked up by name.
    user.readGameData();
    EXPECT_EQ(user.nLevel, 0);
    EXPECT_EQ(user.nGold, 10);
    EXPECT_EQ(user.nGem, 2000);
    EXPECT_EQ(user.nScore, 0);
    EXPECT_EQ(user.nLife, 5);
    EXPECT_TRUE(user.bFirstPlaying);
    EXPECT_EQ(user.nPowerup[POWERUP_BOMB], 0);
    // The one free powerup; it depends on bFirstPlaying still being true, as the next test shows.
    EXPECT_EQ(user.nPowerup[POWERUP_COLOR], 1);
    EXPECT_EQ(user.nPowerup[POWERUP_BLACKHOLE], 0);
    EXPECT_EQ(user.nPowerup[POWERUP_SORT], 0);
}

TEST_F(UserStore, NoFreePowerupOnceAGameWasStartedOnTheDevice) {
    User first;
    first.szName = "Guest";
    first.readGameData();
    first.bFirstPlaying = false;  // what starting a game does
    // Stores the flag under a key without a name, so it also reaches the next player, whose own
    // name is new.
    first.saveGameData();

    User later;
    later.szName = "Player1";
    later.readGameData();
    EXPECT_FALSE(later.bFirstPlaying);
    EXPECT_EQ(later.nPowerup[POWERUP_COLOR], 0);
}

TEST_F(UserStore, NamesKeepSeparateValuesAndShareFirstPlaying) {
    User guest;
    guest.szName = "Guest";
    guest.readGameData();
    guest.nGold = 3;
    guest.nGem = 17;
    guest.nLife = 2;
    guest.nLevel = 4;
    guest.nScore = 55;
    guest.saveGameData();
    // Comes after saveGameData and is still found later, because addPowerup writes its count at
    // once.
    guest.addPowerup(POWERUP_SORT);

    User player;
    player.szName = "Player1";
    player.readGameData();
    EXPECT_EQ(player.nGold, 10);
    EXPECT_EQ(player.nGem, 2000);
    EXPECT_EQ(player.nLife, 5);
    EXPECT_EQ(player.nLevel, 0);
    EXPECT_EQ(player.nScore, 0);
    EXPECT_EQ(player.nPowerup[POWERUP_SORT], 0);
    player.bFirstPlaying = false;
    player.nGold = 40;
    player.saveGameData();

    // A third object, so the values below can only come from the store and not from memory.
    User again;
    again.szName = "Guest";
    again.readGameData();
    EXPECT_EQ(again.nGold, 3);
    EXPECT_EQ(again.nGem, 17);
    EXPECT_EQ(again.nLife, 2);
    EXPECT_EQ(again.nLevel, 4);
    EXPECT_EQ(again.nScore, 55);
    EXPECT_EQ(again.nPowerup[POWERUP_SORT], 1);
    EXPECT_FALSE(again.bFirstPlaying);  // one device-wide key

    EXPECT_EQ(store().getInt("cnt_gold_Player1"), 40);
    // nGem is stored under "cnt_coin_", while nGold uses "cnt_gold_"; saved games depend on these
    // exact keys.
    EXPECT_EQ(store().getInt("cnt_coin_Guest"), 17);
    EXPECT_EQ(store().getInt("score_Guest"), 55);
    EXPECT_EQ(store().getInt("cnt_level_Guest"), 4);
    EXPECT_EQ(store().getInt("cnt_life_Guest"), 2);
    // The powerup key ends with the kind's index, here 3 for POWERUP_SORT.
    EXPECT_EQ(store().getInt("cnt_powerup_Guest_3"), 1);
    // The default is true, so a missing key would fail the check too.
    EXPECT_FALSE(store().getBool("IS_FIRSTPLAYING", true));
}

TEST_F(UserStore, SaveGameDataDoesNotWritePowerups) {
    User user;
    user.szName = "P";
    user.nPowerup[POWERUP_BOMB] = 7;
    user.saveGameData();
    // Asks for the key itself, since reading a count with a default couldn't tell "not written"
    // from a stored value.
    EXPECT_FALSE(store().has("cnt_powerup_P_0"));
}

TEST_F(UserStore, RemovePowerupStopsAtZeroAndWritesNothingThere) {
    User user;
    user.szName = "P";
    // At zero the count must neither go negative nor create a key.
    user.removePowerup(POWERUP_BOMB);
    EXPECT_EQ(user.nPowerup[POWERUP_BOMB], 0);
    EXPECT_FALSE(store().has("cnt_powerup_P_0"));

    user.addPowerup(POWERUP_BOMB);
    user.addPowerup(POWERUP_BOMB);
    user.removePowerup(POWERUP_BOMB);
    EXPECT_EQ(user.nPowerup[POWERUP_BOMB], 1);
    // Two added and one removed leave 1; the default -1 would reveal a missing key.
    EXPECT_EQ(store().getInt("cnt_powerup_P_0", -1), 1);
}

TEST_F(UserStore, PowerupKindsOutsideTheTableAreIgnored) {
    User user;
    user.szName = "P";
    // The valid kinds are 0 to 3, so 4 is the first one past the end. An index that got through
    // would touch memory outside nPowerup.
    user.addPowerup(4);
    user.addPowerup(-1);
    user.removePowerup(7);
    for (int count : user.nPowerup) EXPECT_EQ(count, 0);
    EXPECT_FALSE(store().has("cnt_powerup_P_4"));
}

// One row of the level table test: the starting state, which rule to run, and the expected result.
// The gains are counted from the 10 gold and 5 lives that the test sets.
struct LevelCase {
    const char* name;
    int rows;  // uniform table rows (xp 100, bonus 10, gold 1, life 1)
    int startLevel;
    int score;
    bool total;  // calculateLevel (total score) or checkForLevelUp (progress)
    // remainder is the value left in nScore after the completed levels are paid for.
    int level, remainder, goldGained, livesGained;
};

class LevelRules : public ::testing::TestWithParam<LevelCase> {
protected:
    void TearDown() override { LEVELINFO.clear(); }
    apptest::FreshStore fresh_;
};

TEST_P(LevelRules, GiveLevelScoreAndRewards) {
    const LevelCase& c = GetParam();
    // The table is built here and not in SetUp because its length differs per case; 0 rows gives
    // an empty table.
    LEVELINFO = apptest::uniformLevels(c.rows);
    User user;
    user.szName = "Leveller";
    user.nLevel = c.startLevel;
    user.nScore = c.score;
    user.nGold = 10;
    user.nLife = 5;
    // calculateLevel starts again from level 0 and only subtracts xp: 250 gives level 2 with 50
    // left and no rewards. checkForLevelUp goes on from nLevel and adds the bonus, a gold piece
    // and a life for each level.
    if (c.total) {
        user.calculateLevel();
    } else {
        user.checkForLevelUp();
    }
    EXPECT_EQ(user.nLevel, c.level);
    EXPECT_EQ(user.nScore, c.remainder);
    EXPECT_EQ(user.nGold, 10 + c.goldGained);
    EXPECT_EQ(user.nLife, 5 + c.livesGained);
    // Both rules save what they computed.
    auto& store = engine::KeyValueStore::shared();
    // The default -1 matters because 0 is a valid expected level and score, as in CalculateZero.
    EXPECT_EQ(store.getInt("cnt_level_Leveller", -1), c.level);
    EXPECT_EQ(store.getInt("score_Leveller", -1), c.remainder);
    EXPECT_EQ(store.getInt("cnt_gold_Leveller", -1), 10 + c.goldGained);
}

// Reaching the xp exactly is enough: 100 + 10 - 100 leaves 10 at the next level. With 3 rows the
// highest level is 2, so 5000 loses 90 twice and stays at 4820, and calculateLevel turns 1000 into
// 800. A level past the table, or an empty table, leaves level and score as they were.
INSTANTIATE_TEST_SUITE_P(Levels, LevelRules,
                         ::testing::Values(
                             // 250 + 10 - 100 = 160, then 160 + 10 - 100 = 70.
                             LevelCase{"CheckTwoLevelsAtOnce", 10, 0, 250, false, 2, 70, 2, 2},
                             LevelCase{"CheckBelowXp", 10, 3, 99, false, 3, 99, 0, 0},
                             LevelCase{"CheckExactlyXp", 10, 3, 100, false, 4, 10, 1, 1},
                             // The bonus alone keeps a level-up going: 1000 -> 910 -> ... each step -90.
                             LevelCase{"CheckManyLevels", 20, 0, 1000, false, 11, 10, 11, 11},
                             // The last row is the final level: never completed, the score keeps growing.
                             LevelCase{"CheckStopsAtTheLastRow", 3, 0, 5000, false, 2, 4820, 2, 2},
                             LevelCase{"CheckAtTheLastRow", 3, 2, 5000, false, 2, 5000, 0, 0},
                             LevelCase{"CheckPastTheTable", 3, 7, 5000, false, 7, 5000, 0, 0},
                             LevelCase{"CheckEmptyTable", 0, 0, 5000, false, 0, 5000, 0, 0},
                             LevelCase{"CalculateTotal", 10, 0, 250, true, 2, 50, 0, 0},
                             LevelCase{"CalculateIgnoresStartLevel", 10, 6, 120, true, 1, 20, 0, 0},
                             LevelCase{"CalculateZero", 10, 4, 0, true, 0, 0, 0, 0},
                             LevelCase{"CalculateStopsAtTheLastRow", 3, 0, 1000, true, 2, 800, 0, 0},
                             LevelCase{"CalculateEmptyTable", 0, 0, 1000, true, 0, 1000, 0, 0}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

TEST_F(UserStore, CalculateLevelLogsTheScoreAndTheLevel) {
    engine::LogCapture log;
    User user;
    user.szName = "L";
    user.nScore = 250;
    user.calculateLevel();
    const std::vector<std::string> expected = {"Your Saved Score is 250", "Your Calculated Level is 2"};
    // The whole list is compared, so order and number of lines count. The logged score is the
    // total of 250, not the 50 left afterwards.
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(UserStore, ZeroXpRowsCannotLoopForever) {
    // With xp 0, a score of 0 is enough for every level, so only the last row, index 4, ends the
    // climb.
    LEVELINFO.assign(5, LevelInfo{});  // all zero
    User user;
    user.szName = "Z";
    user.nScore = 0;
    user.checkForLevelUp();
    EXPECT_EQ(user.nLevel, 4);
    user.calculateLevel();
    EXPECT_EQ(user.nLevel, 4);
}

TEST_F(UserStore, AStoredLevelBeyondTheTableIsBroughtInside) {
    store().setInt("cnt_level_Far", 42);
    User user;
    user.szName = "Far";
    user.readGameData();
    // The fixture's table has ten rows, so 42 is lowered to the last index, 9.
    EXPECT_EQ(user.nLevel, 9);
}

TEST(UserCreate, CreateUserRunsInitUser) {
    User* user = User::createUser();
    EXPECT_EQ(user->nLife, 1);
    EXPECT_TRUE(user->bFirstPlaying);
    // createUser returns a plain pointer that the caller has to delete.
    delete user;
}

}  // namespace
