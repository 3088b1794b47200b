// Menu items: the base (enabled, selected, tag, callback), image items, toggle items and text
// items. A menu (engine/ui/Menu.h) finds, highlights and activates them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

class Label;

class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem*)>;

    static MenuItem* create(Callback callback = nullptr);
    bool initWithCallback(Callback callback);

    // Fires the callback (the menu calls it on a release over the item).
    virtual void activate();
    // Highlight on and off while a finger rests on the item.
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    // The area a touch must hit, in the parent's (the menu's) space.
    Rect rect() const { return getBoundingBox(); }

protected:
    MenuItem() = default;

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// Shows one of up to three images: normal, selected (while pressed) and disabled.
class MenuItemImage : public MenuItem {
public:
    // Image files through the texture cache; nullptr when the normal image cannot be loaded.
    // A missing selected image falls back to the normal one.
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 Callback callback = nullptr);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, Callback callback = nullptr);
    // Any nodes (usually sprites); the item's content size is the normal image's.
    static MenuItemImage* createWithNodes(Node* normal, Node* selected, Node* disabled = nullptr,
                                          Callback callback = nullptr);
    bool initWithNodes(Node* normal, Node* selected, Node* disabled, Callback callback);

    Node* getNormalImage() const { return normal_.get(); }
    Node* getSelectedImage() const { return selectedImage_.get(); }
    Node* getDisabledImage() const { return disabled_.get(); }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemImage() = default;

private:
    void place(Node* image);
    void updateImages();

    RefPtr<Node> normal_, selectedImage_, disabled_;
};

// Cycles through its sub-items on every activation and then fires the callback; index 0 first.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create(const std::vector<MenuItem*>& items, Callback callback = nullptr);
    bool initWithItems(const std::vector<MenuItem*>& items, Callback callback);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Shows the sub-item without firing the callback. Out-of-range indices are ignored.
    void setSelectedIndex(size_t index);
    size_t getSelectedIndex() const { return index_; }
    MenuItem* getSelectedItem() const;
    size_t getItemCount() const { return items_.size(); }

protected:
    MenuItemToggle() = default;

private:
    std::vector<RefPtr<MenuItem>> items_;
    size_t index_ = 0;
};

// A text button: the item wraps a label (or any node) and darkens it while pressed.
class MenuItemLabel : public MenuItem {
public:
    static MenuItemLabel* create(Node* label, Callback callback = nullptr);
    bool initWithLabel(Node* label, Callback callback);

    Node* getLabel() const { return label_.get(); }
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel() = default;

private:
    RefPtr<Node> label_;
    Color3B color_;
};

}  // namespace engine
