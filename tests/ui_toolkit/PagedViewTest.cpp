// ScrollLayer, TabView and ScrollMenu driven by injected touches (the desktop's mouse arrives the
// same way): page-turn and tap thresholds, title taps, the strip and indicators, the delegate,
// the scroll menu's tap slop, and the title size on a wide screen.
#include <gtest/gtest.h>

#include "ToolkitFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "ui/ScrollLayer.h"
#include "ui/ScrollMenu.h"
#include "ui/TabView.h"
#include "ui/WidgetFactory.h"

using engine::Vec2;

namespace {

// Counts the notifications a TabView sends, so a test can tell whether a gesture reported a change
// as well as what it left on screen.
class CountingDelegate : public TabViewProtocol {
public:
    void onTabChanged() override { ++changes; }
    int changes = 0;
};

class PagedViewTest : public toolkittest::ToolkitFixture {
protected:
    // A drag along y = 500 from x0 to x1 in two moves, then the release and the snap.
    void drag(float x0, float x1) {
        // Each touch event gets a frame of its own, so the layer sees the finger travel instead of
        // one jump. drag(400, 300) touches down at 400, moves to 350 and 300, and lifts at 300.
        app->touchBegan(Vec2(x0, 500));
        app->step();
        app->touchMoved(Vec2((x0 + x1) / 2, 500));
        app->step();
        app->touchMoved(Vec2(x1, 500));
        app->step();
        app->touchEnded(Vec2(x1, 500));
        app->step();
        // The callers check resting positions, so the snap has to finish within this 0.3 s; a
        // slower snap animation would need a longer wait here.
        app->advance(0.3f, 1.0f / 60);
    }
    // Three empty pages, at rest on page `current`. The wait matters: a drag begun while the layer
    // is still sliding to that page would start from an unknown offset.
    ScrollLayer* threePages(int current) {
        ScrollLayer* pages = ScrollLayer::create();
        for (int i = 0; i < 3; ++i) pages->addPage(engine::Layer::create());
        layer->addChild(pages);
        pages->setCurrentPage(current);
        app->advance(0.3f, 1.0f / 60);
        return pages;
    }
    // Three tabs on the fixture's layer, showing the first. The delegate is optional; the dragging
    // test turns a page without one, so TabView has to cope with null.
    TabView* threeTabs(CountingDelegate* delegate = nullptr) {
        TabView* tabs = TabView::createWithLayer(layer);
        tabs->setDelegate(delegate);
        for (const char* title : {"Result", "PowerUps", "Leaderboards"})
            tabs->addTab(title, engine::Layer::create());
        app->step();
        return tabs;
    }
};

TEST_F(PagedViewTest, ASwipeTurnsOnePageOnlyBeyondSeventyFivePoints) {
    // `start` is the page shown before the drag, `from` and `to` are the finger's x, and
    // `expected` is the page after the snap.
    struct Case {
        int start;
        float from, to;
        int expected;
    };
    // The limit is strict in both directions: 400 to 325 is 75 points and snaps back, 400 to 324
    // is 76 and turns. The page index is held within 0 to 2, so a long enough swipe at either end
    // stays put.
    const Case cases[] = {
        {0, 400, 300, 1},                    // 100 to the left
        {0, 400, 340, 0},                    // 60: snaps back
        {0, 400, 325, 0},                    // exactly 75: not beyond
        {0, 400, 324, 1},                    // 76
        {1, 300, 375, 1},                    // exactly 75 to the right
        {1, 300, 400, 0}, {0, 300, 500, 0},  // right on the first page
        {2, 500, 300, 2},                    // left on the last page
        {0, 600, 50, 1},                     // a long swipe still turns one page
    };
    for (const Case& c : cases) {
        // A fresh layer for each case, removed at the end of the loop, so that no earlier one is
        // left to take the next drag.
        ScrollLayer* pages = threePages(c.start);
        drag(c.from, c.to);
        EXPECT_EQ(pages->getCurrentPage(), c.expected) << c.start << ": " << c.from << " -> " << c.to;
        // One page is one screen width of 640, so page 1 rests at -640. A swipe that turns nothing
        // has to come back to the exact page position too.
        EXPECT_FLOAT_EQ(pages->getPositionX(), -640.0f * c.expected) << "settled on the page";
        pages->removeFromParent();
    }
}

TEST_F(PagedViewTest, PagesLieOnePitchApartAndTheDeltaNarrowsIt) {
    ScrollLayer* pages = ScrollLayer::create();
    // The pitch is the screen width less the delta: 640 - 40 = 600. Page 2 therefore lies at 1200,
    // and showing it moves the layer to -1200.
    pages->setPageDelta(40);
    for (int i = 0; i < 3; ++i) pages->addPage(engine::Layer::create());
    layer->addChild(pages);
    EXPECT_EQ(pages->getTotalPage(), 3);
    EXPECT_FLOAT_EQ(pages->getPage(2)->getPositionX(), 2 * 600.0f);
    pages->setCurrentPage(2);
    app->advance(0.3f, 1.0f / 60);
    EXPECT_FLOAT_EQ(pages->getPositionX(), -1200);
    // A null page is ignored and leaves the count alone.
    pages->addPage(nullptr);
    EXPECT_EQ(pages->getTotalPage(), 3);
    pages->removeAllPages();
    EXPECT_EQ(pages->getTotalPage(), 0);
    EXPECT_EQ(pages->getChildrenCount(), 0u);
    // After the pages are cleared, index 2 has no page behind it, so a caller must not take the
    // current page for a valid index without looking at the total.
    EXPECT_EQ(pages->getCurrentPage(), 2) << "the current page is left as it was";
}

TEST_F(PagedViewTest, ATapLeavesAScrollLayerWhereItIsButATabViewResettles) {
    ScrollLayer* pages = threePages(0);
    app->touchBegan(Vec2(300, 500));
    app->step();
    app->touchMoved(Vec2(304, 500));
    app->step();
    app->touchEnded(Vec2(304, 500));
    app->advance(0.3f, 1.0f / 60);
    // The layer followed the finger for 4 points and no snap was started on release, so the small
    // offset remains.
    EXPECT_FLOAT_EQ(pages->getPositionX(), 4) << "under 5 points of travel the layer stays put";
    // Taken away before the second half, so that the tab view alone receives the next tap.
    pages->removeFromParent();

    CountingDelegate delegate;
    TabView* tabs = threeTabs(&delegate);
    app->touchBegan(Vec2(300, 500));
    app->step();
    app->touchMoved(Vec2(304, 500));
    app->step();
    app->touchEnded(Vec2(304, 500));
    app->advance(0.3f, 1.0f / 60);
    EXPECT_FLOAT_EQ(tabs->getPositionX(), 0);
    // The notification comes although the page is still 0, so a delegate has to accept a call that
    // brings no new page.
    EXPECT_EQ(delegate.changes, 1);
}

TEST_F(PagedViewTest, TappingATitleShowsItsPageAndHighlightsOnlyIt) {
    CountingDelegate delegate;
    TabView* tabs = threeTabs(&delegate);
    ASSERT_NE(tabs->getTitle(2), nullptr);
    // Move the titles so that tab 2's title is on screen, as a drag would.
    tabs->goToSpecialPage(1);
    app->advance(0.3f, 1.0f / 60);
    // Going to page 1 may have notified already; from here on the count belongs to the tap.
    delegate.changes = 0;
    engine::Label* title = tabs->getTitle(2);
    // The title's position is relative to the strip, which slides as pages change, while a tap
    // takes screen coordinates.
    Vec2 at = tabs->getTabStrip()->convertToWorldSpace(title->getPosition());
    // Checked before tapping, so that a title lying off screen fails here and is not mistaken for
    // a tap that was ignored.
    ASSERT_GT(at.x, 0);
    ASSERT_LT(at.x, 640);
    app->tap(at);
    app->advance(0.3f, 1.0f / 60);
    EXPECT_EQ(tabs->getCurrentPage(), 2);
    EXPECT_FLOAT_EQ(tabs->getPositionX(), -1280);
    // The strip rests at 320 on page 0 and moves 640/3 to the left for each page: 320 - 426.67 =
    // -106.67 on page 2.
    EXPECT_FLOAT_EQ(tabs->getTabStrip()->getPositionX(), 320 - 2 * 640.0f / 3);
    for (int i = 0; i < 3; ++i) {
        const bool current = i == 2;
        EXPECT_EQ(tabs->getTitle(i)->getColor(),
                  current ? TabView::kCurrentTitleColor : engine::Color3B(255, 255, 255));
        EXPECT_EQ(tabs->getIndicator(i)->getOpacity(), current ? 255 : 0);
    }
    // At least one, since the test does not fix how many notifications a single title tap sends.
    EXPECT_GE(delegate.changes, 1);
}

TEST_F(PagedViewTest, DraggingSlidesTheTitlesAThirdAsFastAndFadesTheIndicator) {
    TabView* tabs = threeTabs();
    app->touchBegan(Vec2(400, 500));
    app->step();
    app->touchMoved(Vec2(370, 500));
    app->step();
    EXPECT_FLOAT_EQ(tabs->getPositionX(), -30);
    // The pages moved 30 points, the strip a third of that, from 320 to 310. The 23 below is 23.9
    // cut to a whole number before it is taken from 255, which is why 232 is right and 231 is not.
    EXPECT_FLOAT_EQ(tabs->getTabStrip()->getPositionX(), 310);
    // The indicator is 10 points off centre: 10 / (640/6) * 255 = 23 -> opacity 232.
    EXPECT_EQ(tabs->getIndicator(0)->getOpacity(), 232);
    // The finger is now 400 points from its start, so the strip has moved 133.3, past the 106.67
    // at which the fade ends. The opacity has to stop at 0 and not go below it.
    app->touchMoved(Vec2(0, 500));
    app->step();
    EXPECT_EQ(tabs->getIndicator(0)->getOpacity(), 0) << "a sixth of the screen away it is gone";
    app->touchEnded(Vec2(0, 500));
    app->advance(0.3f, 1.0f / 60);
    EXPECT_EQ(tabs->getCurrentPage(), 1);
    EXPECT_EQ(tabs->getIndicator(1)->getOpacity(), 255);
}

TEST_F(PagedViewTest, AnEmptyTitleAddsNeitherTabNorPage) {
    TabView* tabs = TabView::createWithLayer(layer);
    tabs->addTab("", engine::Layer::create());
    EXPECT_EQ(tabs->getTotalPage(), 0);
    // Asking for a title that does not exist gives null, which lets the other tests check for it
    // before use.
    EXPECT_EQ(tabs->getTitle(0), nullptr);
    tabs->addTab("Friends", engine::Layer::create());
    tabs->removeAllPages();
    EXPECT_EQ(tabs->getTotalPage(), 0);
    EXPECT_EQ(tabs->getTabStrip()->getChildrenCount(), 0u) << "titles and indicators go with the pages";
}

TEST_F(PagedViewTest, TitlesScaleWithTheScreenWidth) {
    // Replaces the 640-wide app from SetUp. `layer` now belongs to the new scene, so the tab view
    // must be created after this call.
    open(1080, 1920);
    TabView* tabs = TabView::createWithLayer(layer);
    tabs->addTab("Result", engine::Layer::create());
    ASSERT_NE(tabs->getTitle(0), nullptr);
    // The fraction is dropped; rounding would give 51.
    EXPECT_EQ(tabs->getTitle(0)->getFontSize(), 50);  // 1080/640*30 = 50.625
}

TEST_F(PagedViewTest, AScrollMenuButtonFiresOnlyWhenReleasedWithinThirtyPoints) {
    int fired = 0;
    ScrollLayer* pages = threePages(0);
    engine::MenuItemImage* button = newButton(
        "Images/Leaderboards/sprCell1", 320, 500, [&](engine::MenuItem*) { ++fired; }, true, SCALE_NONE);
    ASSERT_NE(button, nullptr);
    ScrollMenu* menu = ScrollMenu::createWithItem(button);
    // With the menu at the origin and page 0 at rest, the button's 320, 500 is also its place on
    // screen, where the touches below land.
    menu->setPosition(Vec2(0, 0));
    // The menu hangs on the page, so it travels with it, and both the menu and the scroll layer
    // get the same touches.
    pages->getPage(0)->addChild(menu);
    app->step();
    struct Case {
        Vec2 release;
        bool fires;
    };
    // Measured from the press at 320, 500: 30 points still fires and 31 does not, sideways or
    // down. The last case is off by 10 on both axes, well inside by either way of measuring, so
    // the table does not settle how diagonals count.
    const Case cases[] = {{Vec2(350, 500), true},
                          {Vec2(351, 500), false},
                          {Vec2(320, 530), true},
                          {Vec2(320, 469), false},
                          {Vec2(330, 510), true}};
    for (const Case& c : cases) {
        fired = 0;
        app->touchBegan(Vec2(320, 500));
        app->step();
        app->touchMoved(c.release);
        app->step();
        app->touchEnded(c.release);
        app->advance(0.3f, 1.0f / 60);
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.release.x << "," << c.release.y;
        // The widest sideways move here is 31 points, short of the 75 that turn a page. The layer
        // must be back at 0 before the next case, or the button would no longer lie under the
        // press.
        EXPECT_FLOAT_EQ(pages->getPositionX(), 0) << "short drags do not turn the page";
    }
    // The pages underneath saw the same touches: a swipe that starts on the button turns the page.
    app->touchBegan(Vec2(320, 500));
    app->step();
    app->touchMoved(Vec2(200, 500));
    app->step();
    app->touchEnded(Vec2(200, 500));
    app->advance(0.3f, 1.0f / 60);
    // 120 points to the left is beyond the 75, so the press on the button did not keep the swipe
    // from the pages.
    EXPECT_EQ(pages->getCurrentPage(), 1);
}

}  // namespace
