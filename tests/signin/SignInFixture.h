// The sign-in tests' fixture: the headless engine on the generated assets, a fresh key-value
// store and data folder, the process-wide state as start-up leaves it, and a real lustrax-server
// on 127.0.0.1 (or a scripted one) that the game's configuration URL points at. Frames are stepped
// at 1/60 s while the servers answer in real time.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/GameData.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "bridge/BridgeCallbacks.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/director/Transition.h"
#include "engine/events/Touch.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "platform/DesktopPlatform.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/PopupBase.h"

namespace signintest {

namespace fs = std::filesystem;

class SignInFixture : public ::testing::Test {
protected:
    void SetUp() override { open(640, 1136); }

    // (Re)opens the engine at a visible size with the state start-up leaves.
    void open(int width, int height) {
        app.reset();
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        ASSERT_TRUE(assets && fs::exists(fs::path(assets) / "Images/Loading/sprLoadingBar.png"))
            << "the screens need the generated asset folder (LUSTRAX_ASSET_DIR)";
        if (savedPaths.empty()) savedPaths = engine::FileUtils::searchPaths();
        engine::FileUtils::setSearchPaths({assets});
        app = std::make_unique<engine::HeadlessApp>(static_cast<float>(width), static_cast<float>(height));
        engine::FileUtils::setWritablePath(data.path());
        engine::KeyValueStore::shared().open(data.path() + "/settings.sqlite");
        engine::MainQueue::shared().clear();
        PopupBase::initPopupBase();
        DesktopPlatform::reset();
        DesktopPlatform::setBrowserCommand("/bin/true");
        if (LEVELINFO.empty()) loadData();
        if (!GAMETIME) GAMETIME = new GameTime(0, 0);
        GAMETIME->setOffset(0);
        resetSharedState();
    }

    void TearDown() override {
        app.reset();
        engine::FontCache::clear();
        engine::MainQueue::shared().clear();
        PopupBase::initPopupBase();
        DesktopPlatform::reset();
        GameBoardManager::getInstance()->initArranger();
        resetSharedState();
        engine::KeyValueStore::shared().close();
        if (!savedPaths.empty()) engine::FileUtils::setSearchPaths(savedPaths);
    }

    static void resetSharedState() {
        g_mApi.clear();
        g_szClientKey.clear();
        setSignInProof("");
        SCENEID = 0;
        CURRENT_LAYER = nullptr;
        User* fresh = User::createUser();
        std::swap(*ME, *fresh);
        delete fresh;
    }

    // A real server in this test's folder; sign-ins are not rate-limited here.
    void startServer(std::int64_t clockOffsetMs = 0) {
        server = std::make_unique<lxtest::ServerProcess>(
            "sqlite:" + data.path() + "/server.sqlite", data.path() + "/server.secret", clockOffsetMs,
            std::vector<std::string>{"--signins-per-minute", "0"});
        DesktopPlatform::setConfigUrl(configUrl());
    }
    std::string configUrl() const {
        return "http://127.0.0.1:" + std::to_string(server->port()) + "/client/ggs";
    }
    // The operation table as the loading scene fills it.
    void loadConfiguration() {
        lxtest::HttpReply reply = lxtest::get(server->port(), "/client/ggs");
        rapidjson::Document doc = parseToJson(reply.body);
        ASSERT_TRUE(isOkReply(doc));
        fillApiTable(doc);
    }

    // Steps frames until done() holds; false when `seconds` of real time ran out first.
    template <typename Condition>
    bool pumpUntil(Condition done, double seconds = 15) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Steps frames for `seconds` of frame time, letting replies arrive meanwhile.
    void pumpFor(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            app->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The running scene's layer of type T once any slide has finished.
    template <class T>
    T* shown() const {
        engine::Scene* running = app->director()->getRunningScene();
        if (!running || dynamic_cast<engine::TransitionScene*>(running)) return nullptr;
        return app->findByType<T>();
    }

    // Taps a node (a button or the middle of any node) by its name.
    void tapNamed(const std::string& name) {
        engine::Node* node = app->findByName(name);
        ASSERT_NE(node, nullptr) << name;
        tapNode(node);
    }
    void tapNode(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        engine::Vec2 middle(node->getContentSize().width / 2, node->getContentSize().height / 2);
        app->tap(node->convertToWorldSpace(middle));
        app->step();
    }

    AlertView* alert() const { return app->findByType<AlertView>(); }

    void shot(const std::string& name) {
        fs::path dir = fs::current_path() / "visual";
        fs::create_directories(dir);
        engine::Size size = app->visibleSize();
        std::string path = (dir / (name + "_" + std::to_string(int(size.width)) + "x" +
                                   std::to_string(int(size.height)) + ".png"))
                               .string();
        ASSERT_TRUE(app->renderToPng(path)) << path;
    }

    testsupport::TempDir data{"lustrax-signin"};
    std::unique_ptr<engine::HeadlessApp> app;
    std::unique_ptr<lxtest::ServerProcess> server;
    std::vector<std::string> savedPaths;
};

}  // namespace signintest
