// Menus: tap versus drag versus cancel, the highlight following the finger, overlapping menus
// (the top one served first, swallowing what it claims), toggles, and callbacks that remove
// the menu or the scene.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "tests/engine_ui/UiTest.h"

namespace {

using namespace engine;

// Drives menus with simulated touches and checks which items fire and which are highlighted. Items
// made by the helper append their tag to one shared list, so a test reads both the number and the
// order of activations from it. Touches go in through the app, and a step follows before highlight
// or tracking is checked. Menus are added to the fixture's scene, with z deciding which lies on
// top.
class MenuTest : public uitest::SceneTest {
protected:
    // A 100x100 item centred at (x, y) that records its tag on every activation.
    MenuItem* item(float x, float y, int tag) {
        MenuItem* it = MenuItem::create([this](MenuItem* sender) { fired.push_back(sender->getTag()); });
        it->setContentSize(Size(100, 100));
        it->setPosition(Vec2(x, y));
        it->setTag(tag);
        return it;
    }
    Menu* menu(std::vector<MenuItem*> items, int z = 0) {
        Menu* m = Menu::createWithItems(items);
        // With the menu at the origin, item positions are also scene positions, so touches can use
        // the same numbers.
        m->setPosition(Vec2(0, 0));
        scene->addChild(m, z);
        return m;
    }
    std::vector<int> fired;
};

TEST_F(MenuTest, TapFiresOnceWithTheItem) {
    MenuItem* a = item(100, 100, 7);
    menu({a});
    // The item covers 50 to 150 on both axes, so this touch and the slightly moved release below
    // are both inside it.
    app->touchBegan(Vec2(110, 90));
    app->step();
    EXPECT_TRUE(a->isSelected());
    app->touchEnded(Vec2(112, 92));
    app->step();
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(fired, std::vector<int>{7});
}

TEST_F(MenuTest, LeavingTheItemDropsTheHighlightAndTheTap) {
    MenuItem* a = item(100, 100, 1);
    menu({a});
    app->touchBegan(Vec2(100, 100));
    // Far outside the item. The finger is still down, so the highlight must go before the release.
    app->touchMoved(Vec2(300, 300));
    app->step();
    EXPECT_FALSE(a->isSelected());
    app->touchEnded(Vec2(300, 300));
    app->step();
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, DraggingOntoAnotherItemMovesTheHighlight) {
    MenuItem* a = item(100, 100, 1);
    MenuItem* b = item(300, 100, 2);
    menu({a, b});
    app->touchBegan(Vec2(100, 100));
    app->touchMoved(Vec2(300, 110));
    app->step();
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    // The touch began on the first item but ends on the second, and the one under the release is
    // the one that fires.
    app->touchEnded(Vec2(300, 110));
    app->step();
    EXPECT_EQ(fired, std::vector<int>{2});
}

TEST_F(MenuTest, CancelUnselectsWithoutFiring) {
    MenuItem* a = item(100, 100, 1);
    Menu* m = menu({a});
    app->touchBegan(Vec2(100, 100));
    app->step();
    // A cancel at the very spot where a release would have fired the item.
    app->touchCancelled(Vec2(100, 100));
    app->step();
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(m->isTrackingTouch());
    EXPECT_TRUE(fired.empty());
    // The next tap works as usual.
    app->tap(Vec2(100, 100));
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(MenuTest, ClaimsOnlyTouchesOnEnabledVisibleItems) {
    MenuItem* a = item(100, 100, 1);
    MenuItem* hidden = item(300, 100, 2);
    MenuItem* disabled = item(500, 100, 3);
    hidden->setVisible(false);
    disabled->setEnabled(false);
    Menu* m = menu({a, hidden, disabled});
    // The three points are the hidden item, the disabled item and an empty spot. None of them may
    // make the menu track the touch.
    for (Vec2 p : {Vec2(300, 100), Vec2(500, 100), Vec2(100, 400)}) {
        app->touchBegan(p);
        app->step();
        EXPECT_FALSE(m->isTrackingTouch());
        app->touchEnded(p);
        app->step();
    }
    // Hiding the whole menu must also stop its one usable item from firing.
    m->setVisible(false);
    app->tap(Vec2(100, 100));
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, TopMenuIsServedFirstAndSwallows) {
    menu({item(100, 100, 1), item(300, 100, 11)}, 0);
    // Lies exactly over item 11 of the lower menu. As it is disabled, the top menu does not claim
    // the touch and the lower item fires.
    MenuItem* topDisabled = item(300, 100, 12);
    topDisabled->setEnabled(false);
    menu({item(100, 100, 2), topDisabled}, 1);

    app->tap(Vec2(100, 100));
    EXPECT_EQ(fired, std::vector<int>{2});  // only the top one
    fired.clear();
    app->tap(Vec2(300, 100));
    EXPECT_EQ(fired, std::vector<int>{11});  // the top menu's item there is disabled: not claimed
}

TEST_F(MenuTest, NonSwallowingMenuLetsTheTouchThrough) {
    menu({item(100, 100, 1)}, 0);
    Menu* top = menu({item(100, 100, 2)}, 1);
    top->setSwallowTouches(false);
    app->tap(Vec2(100, 100));
    // Both menus get the tap, the top one first, so the order of the tags matters here.
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
}

TEST_F(MenuTest, ImageItemShowsTheSelectedImageWhilePressed) {
    Sprite* normal = Sprite::createWithTexture(uitest::solidTexture(80, 40, Color4B::WHITE));
    Sprite* pressed = Sprite::createWithTexture(uitest::solidTexture(80, 40, Color4B::WHITE));
    pressed->setColor(Color3B(155, 155, 155));
    MenuItemImage* button = MenuItemImage::createWithNodes(
        normal, pressed, nullptr, [this](MenuItem* s) { fired.push_back(s->getTag()); });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getContentSize(), Size(80, 40));
    button->setPosition(Vec2(200, 200));
    button->setTag(5);
    menu({button});
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
    // The 80x40 button at (200, 200) covers x from 160 to 240 and y from 180 to 220. This point is
    // inside, while (200, 225) further down is 5 above its edge.
    app->touchBegan(Vec2(230, 215));
    app->step();
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(pressed->isVisible());
    app->touchEnded(Vec2(230, 215));
    app->step();
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(fired, std::vector<int>{5});
    // Outside the 80x40 image: nothing.
    app->tap(Vec2(200, 225));
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, ToggleCyclesAndFiresOnEveryToggle) {
    MenuItem* on = MenuItem::create();
    on->setContentSize(Size(60, 60));
    MenuItem* off = MenuItem::create();
    off->setContentSize(Size(60, 60));
    std::vector<size_t> seen;
    MenuItemToggle* toggle = MenuItemToggle::create({on, off}, [&](MenuItem* sender) {
        // Reads the index inside the callback, so the toggle must have switched before it calls.
        seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex());
    });
    toggle->setPosition(Vec2(100, 100));
    menu({toggle});
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getSelectedItem(), on);
    app->tap(Vec2(100, 100));
    app->tap(Vec2(100, 100));
    app->tap(Vec2(100, 100));
    // Starting at 0, three taps over two items give 1, 0, 1.
    EXPECT_EQ(seen, (std::vector<size_t>{1, 0, 1}));

    toggle->setSelectedIndex(0);  // silent
    toggle->setSelectedIndex(9);  // ignored
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // Still three entries: neither of the two calls above ran the callback.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(toggle->getSelectedItem(), on);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    Menu* m = nullptr;
    // The callback captures the variable by reference because the menu can be built only after its
    // item. By the time of the tap it points to the menu.
    MenuItem* a = MenuItem::create([&](MenuItem*) { m->removeFromParent(); });
    a->setContentSize(Size(100, 100));
    a->setPosition(Vec2(100, 100));
    m = menu({a});
    app->tap(Vec2(100, 100));
    // Two more frames run after the menu removed itself, so a later use of it would have a chance
    // to show.
    app->step(2);
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(MenuTest, CallbackMayReplaceTheScene) {
    int calls = 0;
    MenuItem* a = MenuItem::create([&](MenuItem*) {
        ++calls;
        // Replaces the scene while the menu is still handling the touch. The counter checks that
        // this runs the callback just once.
        Director::getInstance()->replaceScene(Scene::create());
    });
    a->setContentSize(Size(100, 100));
    a->setPosition(Vec2(100, 100));
    menu({a});
    app->tap(Vec2(100, 100));
    app->step(2);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(app->director()->getRunningScene(), scene);
    // The old scene has been replaced and may be gone, so the fixture's pointer is cleared before
    // teardown.
    scene = nullptr;
}

}  // namespace
