// The lives refill: the catch-up when the manager is made (time spent closed, unreadable and
// future stored times), the per-second tick with the lives bar's countdown, a restart in the
// middle of a refill, the clock turned back while running, time spent in the background, the
// full-lives notification and taking a life for a game.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "engine/base/Log.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "ui/StatusView.h"

using shoptest::ShopFixture;

namespace {

class LifeManagerTest : public ::testing::Test, public ShopFixture {
protected:
    engine::KeyValueStore& kv() { return engine::KeyValueStore::shared(); }
    void storeTime(long long value) { kv().setString("LIFE_TIME_Player1", std::to_string(value)); }
    std::string storedTime() { return kv().getString("LIFE_TIME_Player1", "absent"); }
    int storedLives() { return kv().getInt("cnt_life_Player1", -100); }

    // A home-like scene with a lives bar, as the refill tick expects to find one.
    StatusView* showLivesBar() {
        engine::Layer* layer = runPlainScene();
        StatusView* bar = StatusView::createWithLayer(layer, STATUS_LIFE, engine::Vec2(500, 1070), false);
        bar->updateAmount(ME->nLife);
        return bar;
    }
    std::string countdown(StatusView* bar) { return bar->getTimeLabel()->getString(); }
    std::string amount(StatusView* bar) { return bar->getAmountLabel()->getString(); }

    // One second of wall clock and frames: the tick runs once.
    void second(int count = 1) {
        for (int i = 0; i < count; ++i) {
            app->advanceWallClock(1);
            app->advance(1.0f, 0.25f);
        }
    }
};

struct CatchUpCase {
    const char* name;
    int lives;
    const char* stored;  // the stored text; "ago:N" for N seconds before now, "" for none
    int expectedLives;
    const char* expectStored;  // "same", "-1", "now" or "ago:N"
};

void PrintTo(const CatchUpCase& c, std::ostream* os) { *os << c.name; }

class LifeCatchUp : public LifeManagerTest, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(LifeCatchUp, CreationCatchesUpTheRefillsEarnedMeanwhile) {
    const CatchUpCase& c = GetParam();
    std::string text = c.stored;
    if (text.rfind("ago:", 0) == 0) text = std::to_string(now() - std::stoll(text.substr(4)));
    if (!text.empty()) kv().setString("LIFE_TIME_Player1", text);
    ME->nLife = c.lives;

    LifeManager::getInstance();
    EXPECT_EQ(ME->nLife, c.expectedLives);
    std::string expect = c.expectStored;
    if (expect == "same") expect = text;
    if (expect == "now") expect = std::to_string(now());
    if (expect.rfind("ago:", 0) == 0) expect = std::to_string(now() - std::stoll(expect.substr(4)));
    EXPECT_EQ(storedTime(), expect);
    EXPECT_EQ(storedLives(), c.expectedLives == c.lives ? -100 : c.expectedLives)
        << "lives gained are saved with the record";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LifeCatchUp,
    ::testing::Values(
        // 700 / 300 = 2 lives: full, the stored start untouched until the next save.
        CatchUpCase{"ThreeLives700sAgo", 3, "ago:700", 5, "same"},
        // 650 s: 2 lives, and the start moves on by 600 s so the next life is 250 s away.
        CatchUpCase{"OneLife650sAgo", 1, "ago:650", 3, "ago:50"},
        CatchUpCase{"OneLife299sAgo", 1, "ago:299", 1, "ago:299"},
        // Level-ups above 5: kept, no period runs.
        CatchUpCase{"SevenLives", 7, "ago:100", 7, "-1"}, CatchUpCase{"FullLives", 5, "ago:100", 5, "-1"},
        // Never stored (a first start): counts as long past.
        CatchUpCase{"NothingStored", 2, "", 5, "absent"},
        // Unreadable text reads as 0, long past.
        CatchUpCase{"NotANumber", 2, "soon", 5, "same"},
        // Later than the clock (turned back): the period restarts now.
        CatchUpCase{"FutureTime", 2, "ago:-1000", 2, "now"},
        CatchUpCase{"FarFutureTime", 2, "99999999999999999999999", 2, "now"},
        // Garbage below -1 is long past too, not an overflow.
        CatchUpCase{"HugeNegative", 2, "-99999999999999999999999", 5, "same"}),
    [](const ::testing::TestParamInfo<CatchUpCase>& info) { return info.param.name; });

TEST_F(LifeManagerTest, CatchUpLogsWhatItFound) {
    storeTime(now() - 650);
    ME->nLife = 1;
    engine::LogCapture log;
    LifeManager::getInstance();
    EXPECT_TRUE(log.contains("Saved Time: " + std::to_string(now() - 650)));
    EXPECT_TRUE(log.contains("Current Time: " + std::to_string(now())));
    EXPECT_TRUE(log.contains("added life : 2"));
    EXPECT_TRUE(log.contains("save time change : " + std::to_string(now() - 650)));
}

TEST_F(LifeManagerTest, ARestartInTheMiddleOfARefillLosesNothing) {
    storeTime(now() - 650);
    ME->nLife = 1;
    ME->saveGameData();
    LifeManager::getInstance();
    ASSERT_EQ(ME->nLife, 3);

    // Closed for 100 s: the record and the period come back from the store.
    LifeManager::purgeInstance();
    app->advanceWallClock(100);
    ME->nLife = 0;
    ME->readGameData();
    ASSERT_EQ(ME->nLife, 3);
    StatusView* bar = showLivesBar();
    LifeManager::getInstance();
    EXPECT_EQ(ME->nLife, 3);
    second();
    EXPECT_EQ(countdown(bar), "02:29") << "150 s of the period had passed at the restart";
    // The life comes when the period that began before the restart ends.
    second(149);
    EXPECT_EQ(ME->nLife, 3);
    second();
    EXPECT_EQ(ME->nLife, 4);
    EXPECT_EQ(amount(bar), "4/5");
    EXPECT_EQ(storedLives(), 4);
}

TEST_F(LifeManagerTest, TheTickCountsDownAndGivesTheLifeAfter300Seconds) {
    storeTime(now() - 298);
    ME->nLife = 4;
    StatusView* bar = showLivesBar();
    LifeManager::getInstance();
    second();
    EXPECT_EQ(countdown(bar), "00:01");
    EXPECT_TRUE(bar->getTimeLabel()->isVisible());
    second();
    EXPECT_EQ(countdown(bar), "00:00");
    EXPECT_EQ(ME->nLife, 4);
    second();
    EXPECT_EQ(ME->nLife, 5);
    EXPECT_EQ(amount(bar), "FULL");
    EXPECT_FALSE(bar->getTimeLabel()->isVisible());
    EXPECT_EQ(storedTime(), "-1");
    EXPECT_EQ(storedLives(), 5);
    second(3);
    EXPECT_EQ(countdown(bar), "00:00") << "no countdown with full lives";
    EXPECT_EQ(ME->nLife, 5);
}

TEST_F(LifeManagerTest, FullOrAboveTheTickDoesNothing) {
    ME->nLife = 7;
    StatusView* bar = showLivesBar();
    LifeManager::getInstance();
    second(400);
    EXPECT_EQ(ME->nLife, 7);
    EXPECT_EQ(countdown(bar), "00:00");
    EXPECT_EQ(storedTime(), "-1");
}

TEST_F(LifeManagerTest, TimeWithTheFrameLoopStoppedIsCaughtUpOneLifePerTick) {
    ME->nLife = 1;
    storeTime(now());
    LifeManager::getInstance();
    // 20 minutes in the background: the wall clock moves, no tick runs.
    app->advanceWallClock(1200 + 10);
    for (int expected = 2; expected <= 5; ++expected) {
        app->advance(1.0f, 0.25f);
        EXPECT_EQ(ME->nLife, expected);
    }
    EXPECT_EQ(storedTime(), "-1");
}

TEST_F(LifeManagerTest, TheClockTurnedBackWhileRunningRestartsThePeriod) {
    storeTime(now() - 100);
    ME->nLife = 2;
    StatusView* bar = showLivesBar();
    LifeManager::getInstance();
    second();
    EXPECT_EQ(countdown(bar), "03:19");
    app->setWallClock(now() - 3600);
    second();
    EXPECT_EQ(storedTime(), std::to_string(now()));
    EXPECT_EQ(countdown(bar), "05:00");
    EXPECT_EQ(ME->nLife, 2);
}

TEST_F(LifeManagerTest, AnotherPlayersLivesRunOnTheirOwnPeriod) {
    storeTime(now() - 100);
    ME->nLife = 2;
    LifeManager* lives = LifeManager::getInstance();
    ASSERT_EQ(lives->nLastTime, now() - 100);

    engine::KeyValueStore::shared().setString("LIFE_TIME_Player2", std::to_string(now() - 40));
    ME->szName = "Player2";
    ME->nLife = 3;
    EXPECT_EQ(LifeManager::getInstance(), lives);
    EXPECT_EQ(lives->nLastTime, now() - 40);
    EXPECT_EQ(ME->nLife, 3);
}

TEST_F(LifeManagerTest, NotificationAsksForTheSecondsUntilFull) {
    storeTime(now() - 100);
    ME->nLife = 3;
    LifeManager* lives = LifeManager::getInstance();
    lives->updateNotification();
    EXPECT_EQ(DesktopPlatform::getNotificationDueTime(), now() + 500);
    lives->cancelNotification();
    EXPECT_FALSE(DesktopPlatform::isNotificationScheduled());

    // Full lives: nothing to announce.
    ME->nLife = 5;
    lives->updateNotification();
    EXPECT_FALSE(DesktopPlatform::isNotificationScheduled());
}

TEST_F(LifeManagerTest, NoNotificationWhenThePlayerSwitchedThemOff) {
    storeTime(now() - 100);
    ME->nLife = 3;
    g_bLifeNotification = false;
    LifeManager::getInstance()->updateNotification();
    EXPECT_FALSE(DesktopPlatform::isNotificationScheduled());
}

TEST_F(LifeManagerTest, TakingTheFirstLifeFromFullStartsTheRefill) {
    ME->nLife = 5;
    LifeManager* lives = LifeManager::getInstance();
    lives->takeLife();
    EXPECT_EQ(ME->nLife, 4);
    EXPECT_EQ(storedTime(), std::to_string(now()));
    EXPECT_EQ(DesktopPlatform::getNotificationDueTime(), now() + 300);

    // A later one keeps the running period.
    app->advanceWallClock(30);
    lives->takeLife();
    EXPECT_EQ(ME->nLife, 3);
    EXPECT_EQ(storedTime(), std::to_string(now() - 30));
    EXPECT_EQ(DesktopPlatform::getNotificationDueTime(), now() - 30 + 600);
}

TEST_F(LifeManagerTest, TheTickSurvivesADirectorReset) {
    storeTime(now() - 299);
    ME->nLife = 4;
    LifeManager::getInstance();
    long long at = now();
    app.reset();
    app = std::make_unique<engine::HeadlessApp>(640, 1136);
    app->setWallClock(at);
    LifeManager::getInstance();
    app->advanceWallClock(2);
    app->advance(1.0f, 0.25f);
    EXPECT_EQ(ME->nLife, 5);
}

}  // namespace
