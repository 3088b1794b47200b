// ScrollMenu: a menu for buttons on pages that scroll. It lets every touch through to the views
// underneath and fires a button only when the finger lifts within kTapSlop points (on each axis)
// of where it landed, so a swipe that starts on a button turns the page instead.
#pragma once
#include <vector>

#include "engine/events/EventListener.h"
#include "engine/ui/Menu.h"

class ScrollMenu : public engine::Menu {
public:
    static constexpr float kTapSlop = 30;

    static ScrollMenu* create();
    static ScrollMenu* createWithItem(engine::MenuItem* item);
    static ScrollMenu* createWithArray(const std::vector<engine::MenuItem*>& items);
    bool initWithArray(const std::vector<engine::MenuItem*>& items);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

protected:
    ScrollMenu() = default;

private:
    engine::Vec2 ptStart, ptEnd;
};
