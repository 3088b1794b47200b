// Test pictures for the popup panels, buttons and spinner in a temporary folder added to the
// search paths, so the popup tests run with or without the generated asset folder; plus the
// headless app every popup test runs on.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "tests/support/TempDir.h"
#include "ui/ActivityIndicator.h"
#include "ui/PopupBase.h"

namespace popuptest {

inline bool writeBox(const std::string& path, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 200);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    engine::Texture* texture = engine::Texture::createWithPixels(width, height, std::move(pixels));
    return texture && texture->savePng(path);
}

// Panel sizes as the game's pictures have them (panel pixels).
inline std::string makeAssets() {
    // One folder per test process; gone when the process ends.
    static const testsupport::TempDir folder("lustrax-popups");
    static const std::string dir = [] {
        const std::string& root = folder.path();
        writeBox(root + "/Images/Common/sprAlert.png", 564, 420);
        writeBox(root + "/Images/Common/sprDialog.png", 564, 600);
        writeBox(root + "/Images/Common/btnOk.png", 160, 70);
        writeBox(root + "/Images/Common/btnCancel.png", 160, 70);
        writeBox(root + "/ActivityIndicator/ActivityIndicatorWhite.png", 64, 64);
        return root;
    }();
    return dir;
}

// A running scene with one layer that records the back-key releases it acts on, under the
// scene back-key contract.
class SceneLayer : public engine::Layer {
public:
    static SceneLayer* create() {
        return engine::makeAutoreleased(new SceneLayer(), [](SceneLayer* l) { return l->init(); });
    }
    void onEnter() override {
        engine::Layer::onEnter();
        if (!listening) {
            listening = true;
            listenForKeys();
        }
    }
    void onKeyReleased(engine::KeyCode key, engine::Event*) override {
        if (key != engine::KeyCode::Back || ActivityIndicator::me) return;
        if (PopupBase::TOTAL_POPUPS == 0 && !PopupBase::REMOVE_BACK_KEY) ++backActions;
        PopupBase::REMOVE_BACK_KEY = false;
    }
    int backActions = 0;

private:
    bool listening = false;
};

class PopupFixture {
public:
    PopupFixture() {
        engine::FileUtils::addSearchPath(makeAssets());
        engine::MainQueue::shared().clear();
        PopupBase::initPopupBase();
        scene = engine::Scene::create();
        layer = SceneLayer::create();
        scene->addChild(layer);
        app.director()->runWithScene(scene);
        app.step();
    }
    ~PopupFixture() {
        PopupBase::initPopupBase();
        engine::MainQueue::shared().clear();
    }

    engine::HeadlessApp app;
    engine::Scene* scene = nullptr;
    SceneLayer* layer = nullptr;
};

}  // namespace popuptest
