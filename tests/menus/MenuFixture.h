// The fixture of the settings, help, viewer and tutorial tests: the shop fixture's headless app
// on the generated assets with a fresh store and a signed-in player, the menu screens' back
// destinations installed, links opened by a browser that does nothing, and helpers that tap a
// button and let a scene change's 0.5 s slide finish.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/MenuItem.h"
#include "platform/DesktopPlatform.h"
#include "platform/DesktopWebView.h"
#include "scenes/HtmlViewScene.h"
#include "scenes/MainScene.h"
#include "scenes/menus/MenuScreens.h"
#include "tests/shop/ShopFixture.h"
#include "ui/AlertView.h"
#include "ui/NavigateView.h"

namespace menutest {

class MenuFixture : public ::testing::Test, public shoptest::ShopFixture {
protected:
    explicit MenuFixture(float width = 640, float height = 1136) : ShopFixture(width, height) {
        installMenuScreens();
        DesktopPlatform::setBrowserCommand("/bin/true");
    }
    ~MenuFixture() override { MainScene::createSettingScene = nullptr; }

    template <class Screen>
    Screen* open() {
        app->director()->runWithScene(Screen::createScene());
        app->step();
        return app->findByType<Screen>();
    }
    // Taps the node and lets whatever it starts (a slide, a popup's bounce) finish.
    void press(const engine::Node* node) {
        ASSERT_NE(node, nullptr);
        tapNode(node);
        app->advance(0.8f, 0.05f);
    }
    void pressBack() {
        NavigateView* bar = app->findByType<NavigateView>();
        ASSERT_NE(bar, nullptr);
        press(bar->getBackButton());
    }
    // The layer of the running scene (its first child), once no transition runs.
    engine::Node* shownLayer() const {
        engine::Scene* scene = app->director()->getRunningScene();
        return scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
    }
    template <class T>
    T* shown() const {
        return dynamic_cast<T*>(shownLayer());
    }
    // The node's centre in design pixels from the top, the way the layouts are given.
    float designY(const engine::Node* node) const {
        engine::Vec2 p = node->getParent()->convertToWorldSpace(node->getPosition());
        return (app->visibleSize().height - p.y) * DESIGN_HEIGHT / app->visibleSize().height;
    }
    engine::Vec2 worldCentre(const engine::Node* node) const {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
};

}  // namespace menutest
