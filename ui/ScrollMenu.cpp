// ScrollMenu: a non-swallowing menu with a tap slop.
#include "ui/ScrollMenu.h"

#include <cmath>

#include "engine/events/Touch.h"

// Adds a distance test to the engine's menu: the touch start is remembered, and at its end the
// touch is passed to the base menu as either a tap or a cancel. All three factories end in
// initWithArray, which turns swallowing off.
ScrollMenu* ScrollMenu::create() { return createWithArray({}); }

ScrollMenu* ScrollMenu::createWithItem(engine::MenuItem* item) { return createWithArray({item}); }

ScrollMenu* ScrollMenu::createWithArray(const std::vector<engine::MenuItem*>& items) {
    return engine::makeAutoreleased(new ScrollMenu(), [&](ScrollMenu* m) { return m->initWithArray(items); });
}

bool ScrollMenu::initWithArray(const std::vector<engine::MenuItem*>& items) {
    if (!initWithItems(items)) return false;
    setSwallowTouches(false);
    return true;
}

bool ScrollMenu::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    ptStart = touch->getLocation();
    return engine::Menu::onTouchBegan(touch, event);
}

void ScrollMenu::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    ptEnd = touch->getLocation();
    // The limit holds per axis, so a move of 30 by 30 still fires, while 31 by 0 cancels and the
    // base menu ends its tracking without a click.
    if (std::fabs(ptEnd.x - ptStart.x) <= kTapSlop && std::fabs(ptEnd.y - ptStart.y) <= kTapSlop)
        engine::Menu::onTouchEnded(touch, event);
    else
        engine::Menu::onTouchCancelled(touch, event);
}
