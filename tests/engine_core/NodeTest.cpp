// Nodes: child order, tags and names, geometry, coordinate conversion, cascade, removal.
#include <gtest/gtest.h>

#include "CoreFixture.h"

using namespace engine;
using enginetest::CoreTest;

namespace {

// Builds small node trees and checks what they report after each change. Order, tags and cascading
// are tested on detached trees, while enter and exit, actions and ticks go through the running
// scene. Nodes from create() stay alive until the autorelease pool drains, so a test can still
// read a node it has just removed; a RefPtr holds the ones that must not depend on that. Default
// sizes and view coordinates rest on the 640x1136 view.
std::vector<std::string> names(Node* parent) {
    std::vector<std::string> out;
    for (Node* c : parent->getChildren()) out.push_back(c->getName());
    return out;
}

Node* named(const std::string& name) {
    Node* n = Node::create();
    n->setName(name);
    return n;
}

}  // namespace

TEST_F(CoreTest, ChildrenOrderedByZThenInsertion) {
    Node* parent = Node::create();
    parent->addChild(named("a"), 1);
    parent->addChild(named("b"), 0);
    parent->addChild(named("c"), 1);
    parent->addChild(named("d"), -1);
    parent->addChild(named("e"), 0);
    // Sorted by z first: d at -1, then b and e at 0, then a and c at 1, each pair in the order it
    // was added.
    EXPECT_EQ(names(parent), (std::vector<std::string>{"d", "b", "e", "a", "c"}));
    parent->reorderChild(parent->getChildByName("b"), 1);
    // A reordered child counts as newly added: b goes behind a and c, although it was first
    // inserted before c.
    EXPECT_EQ(names(parent), (std::vector<std::string>{"d", "e", "a", "c", "b"}));
}

TEST_F(CoreTest, TagsNamesAndParent) {
    Node* parent = Node::create();
    Node* child = Node::create();
    // The arguments after the child are its z order, 3, and its tag, 42.
    parent->addChild(child, 3, 42);
    EXPECT_EQ(parent->getChildByTag(42), child);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(child->getLocalZOrder(), 3);
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildByTag(42), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(CoreTest, DefaultAnchorsAndSizes) {
    EXPECT_EQ(Node::create()->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(Sprite::create()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(Layer::create()->getContentSize(), Size(640, 1136));
    EXPECT_EQ(scene->getContentSize(), Size(640, 1136));
    LayerColor* lc = LayerColor::create(Color4B(10, 20, 30, 40), 100, 50);
    EXPECT_EQ(lc->getContentSize(), Size(100, 50));
    EXPECT_EQ(lc->getColor(), Color3B(10, 20, 30));
    // The fourth colour component becomes the layer's opacity and is not part of getColor().
    EXPECT_EQ(lc->getOpacity(), 40);
}

TEST_F(CoreTest, BoundingBoxAndConversionsThroughScaledRotatedParents) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    scene->addChild(parent);
    Node* child = Node::create();
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(50, 50);
    parent->addChild(child);

    // The box is in the parent's space, so the parent's scale of 2 does not show: 50 - 0.5 * 10 =
    // 45 and 50 - 0.5 * 20 = 40.
    EXPECT_EQ(child->getBoundingBox(), Rect(45, 40, 10, 20));
    const Vec2 world = child->convertToWorldSpace(Vec2(0, 0));  // child's bottom-left
    // The corner (45, 40) is doubled and then moved by the parent's position, giving (190, 280).
    EXPECT_FLOAT_EQ(world.x, 100 + 2 * 45);
    EXPECT_FLOAT_EQ(world.y, 200 + 2 * 40);
    const Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);

    // 90 degrees clockwise: the node's +x axis points down in the world.
    parent->setScale(1);
    parent->setRotation(90);
    const Vec2 tip = parent->convertToWorldSpace(Vec2(10, 0));
    // The offset (10, 0) turns into (0, -10), which added to the position (100, 200) gives (100,
    // 190).
    EXPECT_NEAR(tip.x, 100, 1e-4);
    EXPECT_NEAR(tip.y, 190, 1e-4);
    // hitTest takes a world point. Both points are picked in the child's own 10x20 space, its
    // centre and one unit past its right edge, so the answers hold under the parent's rotation.
    EXPECT_TRUE(child->hitTest(child->convertToWorldSpace(Vec2(5, 10))));
    EXPECT_FALSE(child->hitTest(child->convertToWorldSpace(Vec2(11, 10))));
}

TEST_F(CoreTest, ViewCoordinatesAreTopLeftYDown) {
    // Only y is flipped, against the view height: 1136 - 0 here and 1136 - 36 = 1100 the other
    // way.
    EXPECT_EQ(Node::convertViewToWorld(Vec2(10, 0)), Vec2(10, 1136));
    EXPECT_EQ(Node::convertWorldToView(Vec2(10, 36)), Vec2(10, 1100));
}

TEST_F(CoreTest, OpacityCascadesOnlyWhenEnabled) {
    Node* panel = Node::create();
    Node* content = Node::create();
    panel->addChild(content);
    content->setOpacity(200);
    panel->setOpacity(0);
    EXPECT_EQ(content->getDisplayedOpacity(), 200);  // a transparent panel keeps its contents
    // The flag is set on the parent and governs what it passes down; the child's own opacity stays
    // 200.
    panel->setCascadeOpacityEnabled(true);
    panel->setOpacity(128);
    // Integer division: 25600 / 255 gives 100.
    EXPECT_EQ(content->getDisplayedOpacity(), 200 * 128 / 255);
    panel->setCascadeColorEnabled(true);
    panel->setColor(Color3B(255, 0, 255));
    // Here the child changes after its parent, the reverse of the opacity case, so the displayed
    // value must be refreshed from either side. Green becomes 100 * 0 / 255 = 0.
    content->setColor(Color3B(100, 100, 100));
    EXPECT_EQ(content->getDisplayedColor(), Color3B(100, 0, 100));
}

TEST_F(CoreTest, EnterExitFollowTheRunningScene) {
    auto& events = lifeLog;
    Node* holder = Node::create();
    holder->addChild(enginetest::Probe::create(&events, "p"));
    // Joining a parent that is not running triggers nothing; the events come when the whole branch
    // enters the scene.
    EXPECT_TRUE(events.empty());
    scene->addChild(holder);
    EXPECT_EQ(events, (std::vector<std::string>{"p.enter", "p.entered"}));
    EXPECT_TRUE(holder->getChildByName("p")->isRunning());
    holder->removeFromParent();
    // Exit comes at once on removal, but the pool still holds the nodes, so freed is not logged
    // yet.
    EXPECT_EQ(events.back(), "p.exit");
    app->step();  // the pool drains: holder and probe are freed
    EXPECT_EQ(events.back(), "p.freed");
}

TEST_F(CoreTest, RemovalWithoutCleanupKeepsActionsAndTicks) {
    RefPtr<Node> node = Node::create();
    scene->addChild(node.get());
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    node->schedule([](float) {}, "tick", 0);
    // Actions and ticks belong to the node and last while it is off stage. Only the removal with
    // cleanup further down drops them.
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(node->isScheduled("tick"));
    scene->addChild(node.get());
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(node->isScheduled("tick"));
}

TEST_F(CoreTest, EnumerateSurvivesRemovalByTheVisitor) {
    for (int i = 0; i < 5; ++i) scene->addChild(named("n" + std::to_string(i)));
    int seen = 0;
    // The walk includes the scene itself, which the visitor filters out, and returning false keeps
    // it going.
    scene->enumerate([&](Node* n) {
        if (n != scene) {
            ++seen;
            // The first child visited already empties the scene, so the other four are reached
            // only through the copy.
            scene->removeAllChildren();
        }
        return false;
    });
    EXPECT_EQ(seen, 5);  // the copy was walked; removed nodes stayed alive while visited
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}
