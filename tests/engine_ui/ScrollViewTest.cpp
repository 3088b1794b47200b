// Scroll view: dragging, bounce back to the exact ends, gliding that stays in range, and taps
// that reach the menus inside without scrolling.
#include <gtest/gtest.h>

#include "engine/scene/Layer.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "tests/engine_ui/UiTest.h"

namespace {

using namespace engine;

// A 400-high window at (100, 200) onto a 1000-high container: offsets -600 (top) to 0 (bottom).
class ScrollViewTest : public uitest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        container = LayerColor::create(Color4B(0, 0, 255, 255), 300, 1000);
        view = ScrollView::create(Size(300, 400), container);
        view->setPosition(Vec2(100, 200));
        view->setContentOffset(Vec2(0, -600));
        scene->addChild(view);
        app->step();
    }
    // A finger drag in steps of `stepY`, held still before lifting when `pause`.
    void drag(Vec2 from, float dy, int steps, bool pause) {
        app->touchBegan(from);
        app->step();
        for (int i = 1; i <= steps; ++i) {
            app->touchMoved(Vec2(from.x, from.y + dy * i / steps));
            app->step();
        }
        if (pause) app->step(20);
        app->touchEnded(Vec2(from.x, from.y + dy));
        app->step();
    }
    float y() const { return view->getContentOffset().y; }

    LayerColor* container = nullptr;
    ScrollView* view = nullptr;
};

TEST_F(ScrollViewTest, Range) {
    EXPECT_FLOAT_EQ(view->minOffsetY(), -600);
    EXPECT_FLOAT_EQ(view->maxOffsetY(), 0);
}

TEST_F(ScrollViewTest, DragMovesTheContainerWithTheFinger) {
    app->touchBegan(Vec2(200, 300));
    app->touchMoved(Vec2(200, 320));
    app->touchMoved(Vec2(200, 420));
    app->step();
    EXPECT_FLOAT_EQ(y(), -480);
    app->step(20);
    app->touchEnded(Vec2(200, 420));
    app->advance(1);
    EXPECT_FLOAT_EQ(y(), -480);  // a finger that stopped gives no glide
    EXPECT_TRUE(view->isSettled());
}

TEST_F(ScrollViewTest, BouncesBackToTheExactEnds) {
    // Pulled down past the top of the list: stretched, then back at -600.
    drag(Vec2(200, 500), -200, 10, true);
    EXPECT_LT(y(), -600);
    EXPECT_GT(y(), -800);  // stretched by less than the finger moved
    app->advance(1);
    EXPECT_FLOAT_EQ(y(), -600);

    // Pushed up past the bottom end: back at 0.
    view->setContentOffset(Vec2(0, -50));
    drag(Vec2(200, 250), 300, 10, true);
    EXPECT_GT(y(), 0);
    app->advance(1);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_TRUE(view->isSettled());
}

TEST_F(ScrollViewTest, FlickGlidesAndEndsInRange) {
    view->setContentOffset(Vec2(0, -300));
    drag(Vec2(200, 300), 60, 3, false);
    const float released = y();
    app->step(5);
    EXPECT_GT(y(), released);  // still moving after the finger left
    app->advance(5);
    EXPECT_TRUE(view->isSettled());
    EXPECT_GE(y(), -600);
    EXPECT_LE(y(), 0);

    // A strong flick past the end lands exactly on it.
    view->setContentOffset(Vec2(0, -100));
    drag(Vec2(200, 250), 150, 2, false);
    app->advance(5);
    EXPECT_FLOAT_EQ(y(), 0);
}

TEST_F(ScrollViewTest, WithoutBounceTheEndsHold) {
    view->setBounceable(false);
    drag(Vec2(200, 500), -200, 10, true);
    EXPECT_FLOAT_EQ(y(), -600);
}

TEST_F(ScrollViewTest, ShortContentStaysAtTheTop) {
    container->setContentSize(Size(300, 100));
    view->setContentOffset(Vec2(0, 300));
    drag(Vec2(200, 500), -100, 5, true);
    app->advance(1);
    EXPECT_FLOAT_EQ(y(), 300);
}

TEST_F(ScrollViewTest, SmallMovesAreTapsForTheMenuInside) {
    std::vector<int> fired;
    MenuItem* row = MenuItem::create([&](MenuItem* s) { fired.push_back(s->getTag()); });
    row->setContentSize(Size(300, 100));
    row->setAnchorPoint(Vec2(0, 0));
    row->setPosition(Vec2(0, 650));  // window y 250..350 at offset -600
    row->setTag(3);
    Menu* menu = Menu::createWithItems({row});
    menu->setSwallowTouches(false);  // as a scroll-tolerant menu does
    menu->setPosition(Vec2(0, 0));
    container->addChild(menu);
    app->step();

    app->touchBegan(Vec2(200, 300));
    app->touchMoved(Vec2(203, 305));
    app->step();
    app->touchEnded(Vec2(203, 305));
    app->step();
    EXPECT_FLOAT_EQ(y(), -600);
    EXPECT_EQ(fired, std::vector<int>{3});

    // A row scrolled out of the window cannot be tapped where it would lie.
    view->setContentOffset(Vec2(0, -150));  // the row now lies at world y 700..800, above the window
    app->tap(Vec2(200, 750));
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(ScrollViewTest, ChildrenAreClippedToTheWindow) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(app->renderPixels(w, h, rgba));
    // Window: x 100..400, y 200..600 (world), that is rows 536..936 from the top.
    EXPECT_TRUE(uitest::near(uitest::pixelAt(rgba, w, 250, 1136 - 400), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(uitest::near(uitest::pixelAt(rgba, w, 250, 1136 - 650), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(uitest::near(uitest::pixelAt(rgba, w, 250, 1136 - 150), Color4B(0, 0, 0, 255)));
}

}  // namespace
