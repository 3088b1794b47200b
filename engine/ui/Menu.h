// Menu: a layer of menu items. It claims a touch only when an enabled, visible item is under
// it, highlights that item while the finger stays on it (moving onto another item moves the
// highlight, leaving all items drops it), and activates it on a release over it. Scene-graph
// priority (the menu drawn on top is served first); swallows the touches it claims unless told
// otherwise. Item callbacks may remove the menu or replace the scene.
#pragma once
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class Menu : public Layer {
public:
    static Menu* create();
    static Menu* createWithItems(const std::vector<MenuItem*>& items);
    bool initWithItems(const std::vector<MenuItem*>& items);

    void addItem(MenuItem* item) { addChild(item); }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The enabled, visible item under a world point, topmost first; null when none.
    MenuItem* getItemForLocation(const Vec2& worldPoint) const;
    MenuItem* getSelectedItem() const { return selected_.get(); }
    bool isTrackingTouch() const { return tracking_; }

protected:
    Menu() = default;

private:
    bool isShownAt(const Vec2& worldPoint) const;
    void select(MenuItem* item);

    RefPtr<EventListenerTouchOneByOne> listener_;
    RefPtr<MenuItem> selected_;
    bool enabled_ = true;
    bool tracking_ = false;
};

}  // namespace engine
