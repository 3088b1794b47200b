// Director: scene switching between frames, slide-in transitions, the frame order, end and
// screen capture.
#include <gtest/gtest.h>

#include <filesystem>

#include "CoreFixture.h"
#include "engine/render/Renderer.h"
#include "engine/services/FileUtils.h"
#include "tests/support/TempDir.h"

using namespace engine;
using enginetest::CoreTest;

namespace {

// A scene that logs its life cycle.
class LoggedScene : public Scene {
public:
    // Sets the log and the name before anything can call back into the scene. The result is
    // autoreleased, so it must be handed to the director, directly or inside a transition, before
    // the current frame ends.
    static LoggedScene* create(std::vector<std::string>* log, const std::string& name) {
        auto* s = new LoggedScene;
        s->log_ = log;
        s->name_ = name;
        s->init();
        s->autorelease();
        return s;
    }
    // Logs after the base call here and before it in onExit, so anything the base calls log
    // themselves falls outside the enter and exit pair.
    void onEnter() override {
        Scene::onEnter();
        log_->push_back(name_ + ".enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log_->push_back(name_ + ".entered");
    }
    void onExit() override {
        log_->push_back(name_ + ".exit");
        Scene::onExit();
    }
    // Writes to the log on destruction, so the log must outlive the scene. The tests pass the
    // fixture's lifeLog for that reason, not a local vector.
    ~LoggedScene() override { log_->push_back(name_ + ".freed"); }

private:
    // Borrowed, and used without a null check; create is what sets it.
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

}  // namespace

TEST_F(CoreTest, ReplaceSceneSwitchesBetweenFrames) {
    auto& log = lifeLog;
    Director* d = Director::getInstance();
    d->replaceScene(LoggedScene::create(&log, "a"));
    EXPECT_EQ(d->getRunningScene(), scene);  // nothing changes until the frame's switch
    // The switch releases the fixture's first scene, which only the director owned, so the scene
    // member must not be used after this step.
    app->step();
    d->replaceScene(LoggedScene::create(&log, "b"));
    app->step();
    // The order matters: the old scene has exited and been freed before the new one enters, so a
    // plain switch never has both on stage.
    EXPECT_EQ(
        log, (std::vector<std::string>{"a.enter", "a.entered", "a.exit", "a.freed", "b.enter", "b.entered"}));
    // Tearing the app down early lets the test see the last scene being freed. TearDown then
    // resets an empty pointer, which does nothing.
    app.reset();
    EXPECT_EQ(log.back(), "b.freed");
}

TEST_F(CoreTest, SlideInEntersNewSceneAtStartAndExitsOldAtEnd) {
    auto& log = lifeLog;
    Director* d = Director::getInstance();
    d->replaceScene(LoggedScene::create(&log, "old"));
    app->step(1, 0.1f);
    auto* next = LoggedScene::create(&log, "new");
    d->replaceScene(TransitionSlideInR::create(0.5f, next));
    // This frame only starts the transition. None of its 0.1 s counts towards the slide, so the
    // new scene still sits a full screen width to the right.
    app->step(1, 0.1f);
    EXPECT_EQ(log.back(), "new.enter");
    EXPECT_FLOAT_EQ(next->getPositionX(), 640);  // starts off the right edge
    app->step(1, 0.25f);
    // Half of the 0.5 s slide has passed, so half of the 640 width remains.
    EXPECT_FLOAT_EQ(next->getPositionX(), 320);
    // Input is off for the length of the slide and comes back once it ends.
    EXPECT_FALSE(d->getEventDispatcher()->isEnabled());
    app->step(1, 0.25f);
    // The running scene is now the target itself, no longer the transition that carried it.
    EXPECT_EQ(d->getRunningScene(), next);
    EXPECT_EQ(next->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(d->getEventDispatcher()->isEnabled());
    // Unlike a plain switch, the two scenes overlap: the old one exits only when the slide is
    // over, and the new one gets its entered call last.
    EXPECT_EQ(log, (std::vector<std::string>{"old.enter", "old.entered", "new.enter", "old.exit", "old.freed",
                                             "new.entered"}));
}

TEST_F(CoreTest, SlideInFromTheLeftAndReplacementDuringATransition) {
    auto& log = lifeLog;
    Director* d = Director::getInstance();
    auto* left = LoggedScene::create(&log, "left");
    d->replaceScene(TransitionSlideInL::create(1, left));
    app->step(1, 0.25f);
    app->step(1, 0.25f);
    // The first step only starts the slide at -640. The second covers a quarter of its 1 s: -640 *
    // 0.75 = -480.
    EXPECT_FLOAT_EQ(left->getPositionX(), -480);
    d->replaceScene(LoggedScene::create(&log, "direct"));
    app->step();
    // There is no left.entered, because the slide was cut short. The incoming scene still gets its
    // exit and is freed before the replacement enters.
    EXPECT_EQ(log, (std::vector<std::string>{"left.enter", "left.exit", "left.freed", "direct.enter",
                                             "direct.entered"}));
}

TEST_F(CoreTest, FrameOrderQueueInputTicksActionsSwitch) {
    std::vector<std::string> order;
    Node* node = Node::create();
    node->setContentSize(Size(640, 1136));
    scene->addChild(node);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        order.push_back("input");
        // Declining the touch is enough here; only the moment of the call is of interest.
        return false;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    // An interval of 0 ticks in every frame.
    node->schedule([&](float) { order.push_back("tick"); }, "t", 0);
    node->runAction(CallFunc::create([&] { order.push_back("action"); }));
    // Posted after the tick and the action were set up, yet expected first: the order comes from
    // the frame's phases, not from registration.
    MainQueue::shared().post([&] { order.push_back("queue"); });
    app->touchBegan(Vec2(1, 1));
    app->step();
    EXPECT_EQ(order, (std::vector<std::string>{"queue", "input", "tick", "action"}));
}

TEST_F(CoreTest, EndTearsTheRunDown) {
    auto& log = lifeLog;
    Director* d = Director::getInstance();
    d->replaceScene(LoggedScene::create(&log, "s"));
    app->step();
    d->end();
    // The teardown is checked after one more frame, while the app is still alive, so s.freed comes
    // from the director ending and not from TearDown.
    app->step();
    EXPECT_TRUE(d->isEnded());
    EXPECT_EQ(d->getRunningScene(), nullptr);
    EXPECT_EQ(log.back(), "s.freed");
}

TEST_F(CoreTest, AutoreleasedObjectsAreFreedAtTheEndOfTheFrame) {
    auto& log = lifeLog;
    // Nobody keeps this probe. It survives until the frame ends and, never having been on stage,
    // logs nothing but its release.
    enginetest::Probe::create(&log, "loose");
    EXPECT_TRUE(log.empty());
    app->step();
    EXPECT_EQ(log, (std::vector<std::string>{"loose.freed"}));
}

TEST_F(CoreTest, CaptureScreenWritesAPngIntoTheWritableDirectory) {
    testsupport::TempDir dir("lustrax-capture");
    // Must be set before the capture, since only a bare file name is passed below.
    FileUtils::setWritablePath(dir.path());
    scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
    bool done = false, ok = false;
    std::string path;
    Director::getInstance()->captureScreen(
        [&](bool succeeded, const std::string& p) {
            done = true;
            ok = succeeded;
            path = p;
        },
        "screenshot.png");
    // The callback writes to locals by reference, so it has to run within this step, before they
    // go out of scope.
    app->step();
    EXPECT_TRUE(done);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::filesystem::path(path).filename(), "screenshot.png");
    // file_size throws when the file is missing, so a capture that wrote nothing fails here too.
    // The pixels are not compared.
    EXPECT_GT(std::filesystem::file_size(path), 0u);
}

TEST_F(CoreTest, MessageBoxLogsWithoutAWindow) {
    LogCapture capture;
    showMessageBox("Saved!", "Screenshot");
    // Both the text and the title have to reach the log.
    EXPECT_TRUE(capture.contains("Saved!"));
    EXPECT_TRUE(capture.contains("Screenshot"));
}

// With drawing only after a change (the window backend's mode), a still frame is not drawn and
// each kind of change asks for exactly the next frame.
TEST_F(CoreTest, OnlyAFrameAfterAChangeIsDrawnWhenAskedTo) {
    Director* d = Director::getInstance();
    d->setDrawOnlyWhenChanged(true);
    // The test calls mainLoop itself instead of app->step, because its return value tells whether
    // the frame was drawn.
    Renderer& r = app->renderer();
    Node* node = Node::create();
    scene->addChild(node);
    Sprite* sprite = Sprite::create();
    scene->addChild(sprite);
    int ticks = 0;
    // This callback changes nothing visible, so ticking alone must not cause a draw.
    node->schedule([&](float) { ++ticks; }, "quiet", 0);
    // The change is applied just before a frame, and drawn is the result expected from that frame.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    // The rows build on one another, so their order matters. Setting visible to true is a no-op
    // only before the row that hides the node, and no row may use node after the one that removes
    // it.
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"a move", [&] { node->setPosition(10, 20); }, true},
        {"the same visibility again", [&] { node->setVisible(true); }, false},
        {"hidden", [&] { node->setVisible(false); }, true},
        {"a colour", [&] { node->setColor(Color3B(1, 2, 3)); }, true},
        {"a flip", [&] { sprite->setFlippedX(true); }, true},
        {"a new child", [&] { scene->addChild(Node::create()); }, true},
        {"a child removed", [&] { node->removeFromParent(); }, true},
        {"a touch", [&] { app->touchBegan(Vec2(1, 1)); }, true},
        {"a posted completion", [&] { MainQueue::shared().post([] {}); }, true},
        {"a screen capture", [&] { d->captureScreen(nullptr, "/dev/null"); }, true},
    };
    // Uses up the changes made by the setup above, so that the first row starts from a still
    // picture. The rows mean nothing without that, hence ASSERT.
    ASSERT_TRUE(d->mainLoop(0.016f, &r)) << "the first frame";
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(d->mainLoop(0.016f, &r), c.drawn) << c.what;
        EXPECT_FALSE(d->mainLoop(0.016f, &r)) << "the frame after " << c.what;
    }
    EXPECT_GT(ticks, 0) << "ticks still run on frames that are not drawn";

    // A running action draws every frame until it is done.
    sprite->runAction(MoveBy::create(0.05f, Vec2(100, 0)));
    int drawn = 0;
    // 0.05 s at 0.016 s per frame is 3.125 frames, so the move ends in the fourth. The bounds of 3
    // and 5 leave one frame of slack on either side.
    for (int i = 0; i < 10; ++i) drawn += d->mainLoop(0.016f, &r) ? 1 : 0;
    EXPECT_GE(drawn, 3);
    EXPECT_LE(drawn, 5);
    EXPECT_FALSE(d->mainLoop(0.016f, &r));

    // The default (and every headless run) draws each frame it is given a renderer for.
    d->setDrawOnlyWhenChanged(false);
    // Nothing has changed since the undrawn frame before, so this draw comes from the mode alone.
    EXPECT_TRUE(d->mainLoop(0.016f, &r));
}
