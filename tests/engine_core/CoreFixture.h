// Shared fixture: a headless director with one running scene.
#pragma once
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace enginetest {

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<engine::HeadlessApp>(640, 1136);
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        app->step(1, 0);
    }
    void TearDown() override { app.reset(); }

    // Declared before `app`: nodes that log into it may be freed when the app is torn down.
    std::vector<std::string> lifeLog;
    std::unique_ptr<engine::HeadlessApp> app;
    engine::Scene* scene = nullptr;  // owned by the director
};

// A node that counts its life-cycle calls into a shared log.
class Probe : public engine::Node {
public:
    static Probe* create(std::vector<std::string>* events, const std::string& name) {
        auto* p = new Probe;
        p->events_ = events;
        p->setName(name);
        p->autorelease();
        return p;
    }
    void onEnter() override {
        Node::onEnter();
        events_->push_back(getName() + ".enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        events_->push_back(getName() + ".entered");
    }
    void onExit() override {
        events_->push_back(getName() + ".exit");
        Node::onExit();
    }
    ~Probe() override { events_->push_back(getName() + ".freed"); }

private:
    std::vector<std::string>* events_ = nullptr;
};

}  // namespace enginetest
