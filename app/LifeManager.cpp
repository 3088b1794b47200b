// LifeManager: the catch-up at creation, the per-second refill tick and the notification.
#include "app/LifeManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/Clock.h"
#include "app/GameState.h"
#include "app/User.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/services/KeyValueStore.h"
#include "ui/StatusView.h"

namespace {

const char* const kTickKey = "lifeThread";

std::string timeKey(const std::string& name) { return "LIFE_TIME_" + name; }

long nowSeconds() { return static_cast<long>(currentTimeSeconds()); }

}  // namespace

LifeManager* LifeManager::me = nullptr;

LifeManager* LifeManager::getInstance() {
    if (!me) {
        me = createManager();
        me->initManager();
    } else if (ME->szName != me->szPlayer) {
        // Another player signed in: their lives run on their own stored period.
        me->initManager();
    } else if (!engine::Director::getInstance()->getScheduler()->isScheduled(me, kTickKey)) {
        // A director reset (a new run of the engine) drops every tick; the refill goes on.
        me->scheduleTick();
    }
    return me;
}

LifeManager* LifeManager::createManager() { return new LifeManager(); }

void LifeManager::purgeInstance() {
    if (!me) return;
    engine::Director::getInstance()->getScheduler()->unschedule(me, kTickKey);
    me->release();
    me = nullptr;
}

LifeManager* LifeManager::initManager() {
    szPlayer = ME->szName;
    if (ME->nLife > LIFE_MAX - 1) {
        saveTime(true, -1);
    } else {
        long now = nowSeconds();
        nLastTime = getTime();
        engine::log("Saved Time: %ld", nLastTime);
        engine::log("Current Time: %ld", now);
        if (nLastTime < now) {
            // -1 (never stored) and 0 (unreadable) count as long past: the lives become full.
            long long periods = (static_cast<long long>(now) - nLastTime) / LIFE_REFILL_SECONDS;
            int gained = static_cast<int>(std::min<long long>(periods, LIFE_MAX));
            engine::log("added life : %d", gained);
            ME->nLife = std::min(ME->nLife + gained, LIFE_MAX);
            // The lives first, then the period they were counted from: a crash between the two
            // writes can only give a life twice, never lose one.
            if (gained > 0) ME->saveGameData();
            if (ME->nLife <= LIFE_MAX - 1) {
                engine::log("save time change : %ld", nLastTime);
                // The part of the period already elapsed still counts.
                nLastTime += gained * LIFE_REFILL_SECONDS;
                saveTime(false, nLastTime);
            }
        } else {
            // A period start in the future: the clock was turned back.
            nLastTime = now;
            saveTime(true, -1);
        }
        showLives();
    }
    scheduleTick();
    return this;
}

void LifeManager::scheduleTick() {
    engine::Director::getInstance()->getScheduler()->schedule(
        this, kTickKey, [this](float dt) { lifeThread(dt); }, 1.0f);
}

void LifeManager::saveTime(bool now, long time) {
    long value = now ? nowSeconds() : time;
    // Full lives (level-ups can bring more than 5) have no running period.
    if (ME->nLife >= LIFE_MAX) value = -1;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    engine::KeyValueStore::shared().setString(timeKey(ME->szName), text);
    nLastTime = value;
}

long LifeManager::getTime() {
    std::string text = engine::KeyValueStore::shared().getString(timeKey(ME->szName), "-1");
    // strtol rather than atol: an out-of-range text saturates instead of being undefined. Below
    // -1 nothing is meaningful; it counts as long past, like -1.
    return std::max(std::strtol(text.c_str(), nullptr, 10), -1L);
}

void LifeManager::updateNotification() {
    if (!g_bLifeNotification) {
        engine::log("Life notification is switched off; none scheduled");
        return;
    }
    int seconds = 0;
    if (ME->nLife < LIFE_MAX) {
        long long due = static_cast<long long>(nLastTime) +
                        static_cast<long long>(LIFE_MAX - ME->nLife) * LIFE_REFILL_SECONDS - nowSeconds();
        seconds = static_cast<int>(std::clamp<long long>(due, 0, LIFE_MAX * LIFE_REFILL_SECONDS));
    }
    JNITool::gojava(kBridgeClassPath, "displayNotification", "", seconds, 0);
}

void LifeManager::cancelNotification() { JNITool::gojava(kBridgeClassPath, "cancelNotification", "", 0, 2); }

void LifeManager::lifeThread(float) {
    if (ME->szName != szPlayer) {
        initManager();
        return;
    }
    if (ME->nLife >= LIFE_MAX) return;
    long long elapsed = static_cast<long long>(nowSeconds()) - nLastTime;
    if (elapsed < 0) {
        // The clock was turned back while the game ran: the period restarts from now.
        saveTime(true, -1);
    } else if (elapsed > LIFE_REFILL_SECONDS) {
        ME->nLife += 1;
        ME->saveGameData();
        showLives();
        // The next period starts where this one ended, so time spent with the frame loop stopped
        // (in the background) is caught up one life per tick instead of being lost.
        saveTime(false, nLastTime + LIFE_REFILL_SECONDS);
    }
    // The countdown follows the game clock's seconds instead (showCountdown, from the lives bar).
}

void LifeManager::showCountdown() {
    StatusView* view = StatusView::getLifeView();
    if (!view || ME->nLife >= LIFE_MAX) return;
    long long elapsed = static_cast<long long>(nowSeconds()) - nLastTime;
    int remaining =
        static_cast<int>(std::clamp<long long>(LIFE_REFILL_SECONDS - elapsed, 0, LIFE_REFILL_SECONDS));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", remaining / 60, remaining % 60);
    view->updateTime(text);
}

void LifeManager::takeLife() {
    ME->nLife -= 1;
    if (ME->nLife == LIFE_MAX - 1) saveTime(true, -1);
    updateNotification();
}

void LifeManager::showLives() {
    if (StatusView* view = StatusView::getLifeView()) view->updateAmount(ME->nLife);
}
