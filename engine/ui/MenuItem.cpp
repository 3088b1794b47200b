// Menu items: base behaviour, image, toggle and text items.
#include "engine/ui/MenuItem.h"

#include "engine/scene/Sprite.h"

namespace engine {

// -- MenuItem ------------------------------------------------------------------------------------

MenuItem* MenuItem::create(Callback callback) {
    return makeAutoreleased(new MenuItem,
                            [&](MenuItem* m) { return m->initWithCallback(std::move(callback)); });
}

// The other item types run this first from their own init methods, so a failure here stops them
// before they add any children.
bool MenuItem::initWithCallback(Callback callback) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    callback_ = std::move(callback);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove the item (or the whole scene): keep both alive until it returns.
    RefPtr<MenuItem> keep(this);
    // Running a copy lets the callback call setCallback() on this item without destroying the
    // function being executed.
    Callback callback = callback_;
    callback(this);
}

// The pressed and disabled looks are chosen when drawing, so each change asks for a frame.
void MenuItem::selected() {
    selected_ = true;
    markRedraw();
}
void MenuItem::unselected() {
    selected_ = false;
    markRedraw();
}
void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    markRedraw();
}

// -- MenuItemImage ---------------------------------------------------------------------------------

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     Callback callback) {
    return create(normalImage, selectedImage, "", std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, Callback callback) {
    Sprite* normal = Sprite::create(normalImage);
    // Only the normal image is required. An empty name or a failed load leaves the other two null,
    // and updateImages() copes with that.
    if (!normal) return nullptr;
    Sprite* selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    Sprite* disabled = disabledImage.empty() ? nullptr : Sprite::create(disabledImage);
    return createWithNodes(normal, selected, disabled, std::move(callback));
}

MenuItemImage* MenuItemImage::createWithNodes(Node* normal, Node* selected, Node* disabled,
                                              Callback callback) {
    return makeAutoreleased(new MenuItemImage, [&](MenuItemImage* m) {
        return m->initWithNodes(normal, selected, disabled, std::move(callback));
    });
}

// All given images become children stacked at the item's origin, and updateImages() leaves one of
// them visible. Selected and disabled may be null; a null normal image fails the init.
bool MenuItemImage::initWithNodes(Node* normal, Node* selected, Node* disabled, Callback callback) {
    if (!normal || !initWithCallback(std::move(callback))) return false;
    normal_ = normal;
    selectedImage_ = selected;
    disabled_ = disabled;
    setContentSize(normal->getContentSize());
    place(normal);
    place(selected);
    place(disabled);
    updateImages();
    return true;
}

void MenuItemImage::place(Node* image) {
    if (!image) return;
    image->setAnchorPoint(Vec2(0, 0));
    image->setPosition(Vec2(0, 0));
    addChild(image);
}

// Disabled wins over selected. Without a disabled image, a disabled item shows the normal one even
// if it is still marked as selected.
void MenuItemImage::updateImages() {
    Node* shown = normal_.get();
    if (!isEnabled() && disabled_)
        shown = disabled_.get();
    else if (isEnabled() && isSelected() && selectedImage_)
        shown = selectedImage_.get();
    for (Node* n : {normal_.get(), selectedImage_.get(), disabled_.get()}) {
        if (n) n->setVisible(n == shown);
    }
}

void MenuItemImage::selected() {
    // The base call comes first because updateImages() reads the flag it sets; the same holds in
    // unselected() and setEnabled().
    MenuItem::selected();
    updateImages();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    updateImages();
}

void MenuItemImage::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImages();
}

// -- MenuItemToggle ---------------------------------------------------------------------------------

MenuItemToggle* MenuItemToggle::create(const std::vector<MenuItem*>& items, Callback callback) {
    return makeAutoreleased(new MenuItemToggle,
                            [&](MenuItemToggle* m) { return m->initWithItems(items, std::move(callback)); });
}

bool MenuItemToggle::initWithItems(const std::vector<MenuItem*>& items, Callback callback) {
    if (!initWithCallback(std::move(callback))) return false;
    for (MenuItem* item : items) {
        if (item) items_.emplace_back(item);
    }
    // Null entries were skipped above. Refusing an empty list here is what lets the other methods
    // index items_ and take a remainder by its size without checking.
    if (items_.empty()) return false;
    index_ = items_.size();  // forces setSelectedIndex(0) to place the first item
    setSelectedIndex(0);
    return true;
}

MenuItem* MenuItemToggle::getSelectedItem() const { return items_.empty() ? nullptr : items_[index_].get(); }

// Only the current sub-item is a child of the toggle. The swap removes the old one, takes over the
// new one's size and centres it.
void MenuItemToggle::setSelectedIndex(size_t index) {
    if (index >= items_.size() || index == index_) return;
    // items_ still holds a reference, so the removed sub-item survives and can be shown again.
    // During init index_ equals the item count, and there is nothing to remove.
    if (index_ < items_.size()) removeChild(items_[index_].get(), false);
    index_ = index;
    MenuItem* item = items_[index_].get();
    const Size size = item->getContentSize();
    setContentSize(size);
    item->setAnchorPoint(Vec2(0.5f, 0.5f));
    item->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(item);
}

void MenuItemToggle::activate() {
    // The base class checks this too, but only after the index would already have moved on.
    if (!isEnabled()) return;
    RefPtr<MenuItemToggle> keep(this);
    // The index wraps around: with 3 items, 2 is followed by 0. It advances before the callback,
    // which therefore reads the new state, and it advances even when no callback is set.
    setSelectedIndex((index_ + 1) % items_.size());
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    // The highlight is passed on to the visible sub-item so that it shows its own pressed look.
    items_[index_]->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    items_[index_]->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Hidden sub-items are updated as well, so one shown later already matches the toggle.
    for (auto& item : items_) item->setEnabled(enabled);
}

// -- MenuItemLabel -----------------------------------------------------------------------------------

MenuItemLabel* MenuItemLabel::create(Node* label, Callback callback) {
    return makeAutoreleased(new MenuItemLabel,
                            [&](MenuItemLabel* m) { return m->initWithLabel(label, std::move(callback)); });
}

bool MenuItemLabel::initWithLabel(Node* label, Callback callback) {
    if (!label || !initWithCallback(std::move(callback))) return false;
    label_ = label;
    color_ = label->getColor();
    // The item covers the label as it appears (a label rendered large and scaled down).
    const Rect box = label->getBoundingBox();
    // The size comes from the bounding box, which includes the label's scale: a 100 x 40 label at
    // scale 0.5 makes a 50 x 20 item.
    setContentSize(box.size);
    // With its anchor in the middle, the scaled label sits centred in that box.
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setPosition(Vec2(box.size.width / 2, box.size.height / 2));
    addChild(label);
    return true;
}

void MenuItemLabel::selected() {
    // The colour is saved only on the change to selected. A repeated call would otherwise save the
    // darkened colour as the original, and 200 would go to 140 and then to 98.
    if (!isSelected()) color_ = label_->getColor();
    MenuItem::selected();
    // Each channel drops to 70 percent, rounded down: 255 becomes 178. The product is computed as
    // int, so it does not overflow the 8-bit channel.
    label_->setColor(
        Color3B(uint8_t(color_.r * 7 / 10), uint8_t(color_.g * 7 / 10), uint8_t(color_.b * 7 / 10)));
}

void MenuItemLabel::unselected() {
    // The flag must be read before the base call clears it. Without a highlight the label keeps
    // its present colour, such as the grey of a disabled item.
    if (isSelected()) label_->setColor(color_);
    MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool enabled) {
    // A second disable must not get past this point, or it would save the grey as the colour to
    // restore.
    if (enabled == isEnabled()) return;
    // Ending the highlight first puts the real colour back on the label, so the save below does
    // not pick up the darkened one.
    if (isSelected()) unselected();
    MenuItem::setEnabled(enabled);
    if (!enabled) {
        color_ = label_->getColor();
        label_->setColor(Color3B(126, 126, 126));
    } else {
        // This restores the colour saved when the item was disabled; a colour given to the label
        // in the meantime is replaced.
        label_->setColor(color_);
    }
}

}  // namespace engine
