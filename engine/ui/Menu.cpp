// Menu: touch tracking over menu items.
#include "engine/ui/Menu.h"

#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/ui/ScrollView.h"

namespace engine {

// Follows one touch at a time across the menu's items. onTouchBegan claims the touch and
// highlights the item under it, onTouchMoved shifts the highlight, and onTouchEnded activates the
// item at the release point. All highlight changes go through select(), which keeps selected_ in
// step with the items' own state.
Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    return makeAutoreleased(new Menu, [&](Menu* m) { return m->initWithItems(items); });
}

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    for (MenuItem* item : items) {
        if (item) addChild(item);
    }
    listener_ = listenForTouches(true);
    return true;
}

void Menu::setSwallowTouches(bool swallow) {
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool Menu::isSwallowTouches() const { return listener_ && listener_->isSwallowTouches(); }

bool Menu::isShownAt(const Vec2& worldPoint) const {
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        // Items scrolled out of a scroll view's window are hidden, so not touchable either.
        if (auto* scroll = dynamic_cast<const ScrollView*>(n); scroll && !scroll->viewContains(worldPoint))
            return false;
    }
    return true;
}

MenuItem* Menu::getItemForLocation(const Vec2& worldPoint) const {
    // Item rectangles are in the menu's space, so the world point is converted once before the
    // loop.
    const Vec2 local = convertToNodeSpace(worldPoint);
    const auto& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    // Moves within one item stop here, so it is not unselected and selected again each time.
    if (item == selected_.get()) return;
    if (selected_) selected_->unselected();
    selected_ = item;
    if (selected_) selected_->selected();
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // A second finger is refused while the first is tracked.
    if (tracking_ || !enabled_) return false;
    const Vec2 p = touch->getLocation();
    if (!isShownAt(p)) return false;
    MenuItem* item = getItemForLocation(p);
    if (!item) return false;
    tracking_ = true;
    select(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!tracking_) return;
    // Off every item this selects null, but tracking goes on, so the finger can slide back onto
    // one.
    select(getItemForLocation(touch->getLocation()));
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    if (!tracking_) return;
    // The callback may release the menu while this method is still running.
    RefPtr<Menu> keep(this);
    tracking_ = false;
    // The release point decides: an item left and re-entered still fires.
    select(getItemForLocation(touch->getLocation()));
    RefPtr<MenuItem> item = selected_;
    // The highlight goes before activate(), because activation can change the item: a toggle swaps
    // its sub-item, and unselected() must reach the one that was highlighted. The local reference
    // keeps the item alive after selected_ lets go.
    select(nullptr);
    if (item) item->activate();
}

void Menu::onTouchCancelled(Touch*, Event*) {
    if (!tracking_) return;
    tracking_ = false;
    select(nullptr);
}

}  // namespace engine
