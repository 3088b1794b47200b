// Touch and key dispatch: priority order, claiming and swallowing, pausing with the node, and
// listeners or nodes removed from inside handlers.
#include <gtest/gtest.h>

#include "CoreFixture.h"

using namespace engine;
using enginetest::CoreTest;

namespace {

// Hangs recording listeners on nodes of the running scene or on fixed priorities, sends input
// through the app, and compares the log with the exact sequence expected. The log is the fixture's
// lifeLog, shared by reference or pointer, so entries from different listeners and probes land in
// one list in call order. The recorders never look at the touch position: each claims or declines
// by a constant, so the results depend on order and flags alone. Tests that send single touch
// phases call step() before reading the log, while those that use tap() or pressBack() read it
// straight away.
EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

// A listener that records every phase it sees under `name`.
EventListenerTouchOneByOne* recorder(std::vector<std::string>* log, const std::string& name, bool claim,
                                     bool swallow) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    // Captures by copy because name and claim are gone once recorder returns. The log is held as a
    // plain pointer, so it must outlive the listener.
    l->onTouchBegan = [=](Touch*, Event*) {
        log->push_back(name + ".began");
        // A listener that returns false here gets no later phase of the same touch.
        return claim;
    };
    l->onTouchMoved = [=](Touch*, Event*) { log->push_back(name + ".moved"); };
    l->onTouchEnded = [=](Touch*, Event*) { log->push_back(name + ".ended"); };
    l->onTouchCancelled = [=](Touch*, Event*) { log->push_back(name + ".cancelled"); };
    return l;
}

// A higher z is drawn later and so is offered a touch earlier. The nodes overlap, since no
// position is set.
Node* nodeAt(Node* parent, int z) {
    Node* n = Node::create();
    n->setContentSize(Size(100, 100));
    parent->addChild(n, z);
    return n;
}

}  // namespace

TEST_F(CoreTest, OrderIsNegativeFixedThenTopmostNodeThenPositiveFixed) {
    auto& log = lifeLog;
    Node* below = nodeAt(scene, 0);
    Node* above = nodeAt(scene, 5);
    Node* childOfBelow = nodeAt(below, 1);  // drawn after below, before above
    // The listeners are registered in a different order from the one expected below, so calling
    // them in registration order would fail. All six decline, which lets the touch travel the
    // whole list.
    dispatcher()->addEventListenerWithFixedPriority(recorder(&log, "fixed30", false, false), 30);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "below", false, false), below);
    dispatcher()->addEventListenerWithFixedPriority(recorder(&log, "fixedMinus", false, false), -1);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "above", false, false), above);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "child", false, false), childOfBelow);
    dispatcher()->addEventListenerWithFixedPriority(recorder(&log, "fixed10", false, false), 10);
    app->touchBegan(Vec2(10, 10));
    app->step();
    // Priority -1 comes before the nodes and 10 and 30 after them in rising order. Among the
    // nodes, z 5 wins, then the child, which is drawn over its own parent.
    EXPECT_EQ(log, (std::vector<std::string>{"fixedMinus.began", "above.began", "child.began", "below.began",
                                             "fixed10.began", "fixed30.began"}));
}

TEST_F(CoreTest, SwallowingClaimKeepsTheTouchFromLaterListeners) {
    auto& log = lifeLog;
    Node* popup = nodeAt(scene, 10);
    Node* board = nodeAt(scene, 0);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "popup", true, true), popup);
    // The third argument ties this fixed-priority listener to a node. At 30 it still comes after
    // popup's scene-graph listener.
    dispatcher()->addEventListenerWithFixedPriority(recorder(&log, "board", true, true), 30, board);
    app->touchBegan(Vec2(10, 10));
    app->touchMoved(Vec2(20, 10));
    app->touchEnded(Vec2(20, 10));
    app->step();
    // No board.began appears, so the swallow took effect in the began phase, and it held for the
    // move and the end too.
    EXPECT_EQ(log, (std::vector<std::string>{"popup.began", "popup.moved", "popup.ended"}));
}

TEST_F(CoreTest, NonSwallowingClaimSharesTheTouch) {
    auto& log = lifeLog;
    Node* menu = nodeAt(scene, 10);
    Node* pages = nodeAt(scene, 0);
    Node* idle = nodeAt(scene, 5);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "menu", true, false), menu);
    // Declines with the swallow flag set. The flag counts only together with a claim, or pages
    // would never see the touch.
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "idle", false, true), idle);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "pages", true, true), pages);
    app->touchBegan(Vec2(10, 10));
    app->touchEnded(Vec2(10, 10));
    app->step();
    // "idle" declined in began, so it gets nothing more even though it swallows.
    EXPECT_EQ(log, (std::vector<std::string>{"menu.began", "idle.began", "pages.began", "menu.ended",
                                             "pages.ended"}));
}

TEST_F(CoreTest, ListenersPauseOffStageAndDieWithTheirNode) {
    auto& log = lifeLog;
    // The RefPtr keeps the node alive through both removals, so what happens to the listener comes
    // from the removal and not from the node being freed.
    RefPtr<Node> node = nodeAt(scene, 0);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "n", true, true), node.get());
    // Without cleanup the listener stays attached to the node but is silent while the node is off
    // stage. Adding the node back is enough to wake it.
    node->removeFromParentAndCleanup(false);
    app->tap(Vec2(1, 1));
    EXPECT_TRUE(log.empty());
    scene->addChild(node.get());
    app->tap(Vec2(1, 1));
    // A tap gives one began and one ended, with no move between them.
    EXPECT_EQ(log.size(), 2u);
    const size_t before = dispatcher()->listenerCount();
    node->removeFromParent();
    // Counts relative to the number just before, so listeners registered elsewhere do not matter.
    EXPECT_EQ(dispatcher()->listenerCount(), before - 1);
}

TEST_F(CoreTest, HandlerRemovingLaterListenersAndNodesIsSafe) {
    auto& log = lifeLog;
    Node* top = nodeAt(scene, 2);
    Node* middle = nodeAt(scene, 1);
    Node* bottom = nodeAt(scene, 0);
    auto* first = recorder(&log, "top", false, false);
    // Replaces only the began handler that recorder set. Top has the highest z, so this runs while
    // middle and bottom are still waiting for the same touch.
    first->onTouchBegan = [&, middle](Touch*, Event*) {
        log.push_back("top.began");
        middle->removeFromParent();  // frees middle and its listener mid-dispatch
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(first, top);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "middle", true, false), middle);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(&log, "bottom", true, false), bottom);
    app->touchBegan(Vec2(1, 1));
    app->step();
    // The dispatcher must skip a listener removed earlier in the same pass, yet still go on to the
    // ones after it.
    EXPECT_EQ(log, (std::vector<std::string>{"top.began", "bottom.began"}));
}

TEST_F(CoreTest, HandlerRemovingItsOwnNodeAndReplacingTheScene) {
    auto& events = lifeLog;
    auto* popup = enginetest::Probe::create(&events, "popup");
    popup->setContentSize(Size(100, 100));
    scene->addChild(popup, 10);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    // The running handler belongs to the listener of the very node it removes, so that listener
    // has to last until the call returns. The popup is not used after its removal.
    l->onTouchEnded = [popup](Touch*, Event*) {
        popup->removeFromParent();
        Director::getInstance()->replaceScene(Scene::create());
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, popup);
    app->tap(Vec2(5, 5));
    // One exit only: the popup has already left the old scene when that scene is replaced. It is
    // also freed by the time tap() returns.
    EXPECT_EQ(events,
              (std::vector<std::string>{"popup.enter", "popup.entered", "popup.exit", "popup.freed"}));
    EXPECT_NE(Director::getInstance()->getRunningScene(), scene);
}

TEST_F(CoreTest, EveryKeyboardListenerSeesTheBackKey) {
    auto& log = lifeLog;
    for (const char* name : {"popup1", "popup2", "scene"}) {
        Node* n = nodeAt(scene, 0);
        auto* k = EventListenerKeyboard::create();
        // Copies name because the loop variable changes with each pass; the string literals it
        // points to live for the whole program.
        k->onKeyReleased = [&log, name](KeyCode key, Event*) {
            if (key == KeyCode::Back) log.push_back(name);
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(k, n);
    }
    app->pressBack();
    // Key handlers return nothing, so no listener can claim the key and one press is logged three
    // times.
    EXPECT_EQ(log.size(), 3u);
    // Pins the numeric value, so reordering the enumerators fails here.
    EXPECT_EQ(int(KeyCode::Back), 6);
}

TEST_F(CoreTest, LayerHandlersThroughListenForTouches) {
    struct TapLayer : Layer {
        int began = 0, ended = 0;
        Vec2 where;
        bool onTouchBegan(Touch* t, Event*) override {
            ++began;
            where = t->getLocation();
            return true;
        }
        void onTouchEnded(Touch*, Event*) override { ++ended; }
    };
    // Built by hand in the order new, init, autorelease; after addChild the scene holds its own
    // reference.
    auto* layer = new TapLayer;
    layer->init();
    layer->autorelease();
    scene->addChild(layer);
    layer->listenForTouches(true, 30);
    app->tap(Vec2(12, 34));
    EXPECT_EQ(layer->began, 1);
    EXPECT_EQ(layer->ended, 1);
    // The location read in the handler is the point given to tap(), with no axis flipped.
    EXPECT_EQ(layer->where, Vec2(12, 34));
    const size_t before = dispatcher()->listenerCount();
    layer->removeFromParent();  // the fixed-priority listener goes with its layer
    EXPECT_EQ(dispatcher()->listenerCount(), before - 1);
}
