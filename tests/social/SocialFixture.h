// A headless app on the generated assets talking to a real lustrax-server on 127.0.0.1 (its own
// SQLite file per test): the operation table comes from the server's configuration document,
// players are signed up through the desktop sign-in and NewUser, and the device's player is
// "me" with the client key the server gave.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"
#include "ui/AlertView.h"
#include "ui/FriendCell.h"
#include "ui/LeaderboardCell.h"
#include "ui/NavigateView.h"
#include "ui/PopupBase.h"
#include "ui/TaglineBanCell.h"

namespace socialtest {

class SocialFixture : public lxtest::ServerFolderTest {
protected:
    SocialFixture() : lxtest::ServerFolderTest("lustrax-social") {}

    void SetUp() override {
        ServerFolderTest::SetUp();
        server = std::make_unique<lxtest::ServerProcess>(
            db, secret, 0, std::vector<std::string>{"--signins-per-minute", "1000"});
        ASSERT_TRUE(server->running());
        port = server->port();
        rapidjson::Document config = parseToJson(lxtest::get(port, "/client/ggs").body);
        ASSERT_TRUE(config.IsObject());
        fillApiTable(config);
        keys["me"] = signUp("me", "me@example.org");
        ASSERT_FALSE(keys["me"].empty());
        open(640, 1136);
    }
    void TearDown() override {
        close();
        NavigateView::openAddFriend = nullptr;
        NavigateView::removeOnFriends = nullptr;
        NavigateView::openPlayerOptions = nullptr;
        g_mApi.clear();
        g_szClientKey.clear();
        server.reset();
        ServerFolderTest::TearDown();
    }

    void open(float width, float height) {
        close();
        engine::MainQueue::shared().clear();
        app = std::make_unique<engine::HeadlessApp>(width, height);
        // The game's clock stands still between a game and its instant leaderboard: on the real
        // clock the screens' own steps would run whenever it passed them (at 130 the result
        // scene fetches the leaderboard and rebuilds its rows under the test, at 26 it opens the
        // next game).
        engine::WallClock::setUtcOffsetMinutes(0);
        GAMETIME->setOffset(0);
        app->setWallClock(kQuietEpochSecond);
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        ASSERT_NE(assets, nullptr);
        engine::FileUtils::setSearchPaths({assets});
        engine::FileUtils::setWritablePath(data.path());
        engine::KeyValueStore::shared().open(data / "store.sqlite");
        PopupBase::initPopupBase();
        ME->initUser();
        ME->szName = "me";
        ME->bGuest = false;
        ME->szClientKey = keys["me"];
        g_szClientKey = keys["me"];
        SCENEID = SCENE_MAIN;
        CURRENT_LAYER = nullptr;
        FriendCell::selectedCell = nullptr;
        TaglineBanCell::selectedCell = nullptr;
        LeaderboardCell::selectedCell = nullptr;
    }
    void close() {
        if (!app) return;
        HttpTools::cancelAllRequest();
        app.reset();
        engine::HttpClient::shared().shutdown();
        engine::MainQueue::shared().clear();
        engine::FontCache::clear();
        engine::KeyValueStore::shared().close();
        PopupBase::initPopupBase();
        CURRENT_LAYER = nullptr;
    }

    // A scene with one plain layer to open popups on (CURRENT_LAYER stays as the test sets it).
    engine::Layer* runPlainScene() {
        engine::Scene* scene = engine::Scene::create();
        engine::Layer* layer = engine::Layer::create();
        scene->addChild(layer);
        app->director()->runWithScene(scene);
        app->step();
        return layer;
    }

    // Signs a player up (country optional) and returns the client key, "" on failure.
    std::string signUp(const std::string& name, const std::string& email, const std::string& country = "") {
        using lxtest::percentEncode;
        const std::string c = country.empty() ? "" : "&c=" + country;
        lxtest::Json proof = lxtest::parse(lxtest::post(
            port, "/SignIn", "n=" + percentEncode(name) + "&e=" + percentEncode(email) + "&p=password1" + c));
        if (!proof.ok()) return "";
        lxtest::Json user = lxtest::parse(lxtest::get(port, "/NewUser?n=" + percentEncode(name) +
                                                                "&e=" + percentEncode(email) +
                                                                "&proof=" + proof.str("proof") + c));
        return user.ok() ? user.str("k") : "";
    }
    // One operation straight to the server as a player ("k" and the query's other values).
    lxtest::Json call(const std::string& op, const std::string& who, const std::string& query) {
        return lxtest::parse(lxtest::get(port, "/" + op + "?k=" + lxtest::percentEncode(keys[who]) + query));
    }
    std::vector<std::string> listOf(const std::string& op, const std::string& who = "me") {
        lxtest::Json reply = call(op, who, "");
        return reply.ok() ? reply.strings("f") : std::vector<std::string>{"(refused)"};
    }
    std::string param(const std::string& name, const std::string& value) {
        return "&" + name + "=" + lxtest::percentEncode(value);
    }

    template <class Done>
    bool pumpUntil(Done done, int timeoutMs = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void pumpFor(int ms) {
        pumpUntil([] { return false; }, ms);
    }
    // The message of the alert on top, "" when none is open.
    std::string shownAlert() const {
        AlertView* top = nullptr;
        for (AlertView* alert : app->findAllByType<AlertView>()) top = alert;
        return top ? top->getMessage() : "";
    }
    void closeAlerts() {
        for (AlertView* alert : app->findAllByType<AlertView>()) alert->onCancel(false);
        app->step();
    }

    // 2026-01-01 10:01:55 UTC: cycle second 115.
    static constexpr long long kQuietEpochSecond = 1767261600 + 115;

    std::unique_ptr<lxtest::ServerProcess> server;
    int port = 0;
    std::map<std::string, std::string> keys;
    testsupport::TempDir data{"lustrax-social-data"};
    std::unique_ptr<engine::HeadlessApp> app;
};

}  // namespace socialtest
