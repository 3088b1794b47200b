// TabView: a ScrollLayer with a row of tab titles under a header image at the top of the screen.
// The titles slide a third as fast as the pages, the current one is highlighted with its
// indicator, tapping a title jumps to its page, and the delegate hears of every settle.
#pragma once
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "ui/ScrollLayer.h"

namespace engine {
class Label;
class LayerColor;
class Sprite;
}  // namespace engine

class TabViewProtocol {
public:
    virtual ~TabViewProtocol() = default;
    virtual void onTabChanged() {}
};

class TabView : public ScrollLayer {
public:
    static inline const engine::Color3B kCurrentTitleColor{144, 2, 2};

    // Adds the view (z 0), its header (z 1) and its tab strip (z 2) to `parent`.
    static TabView* createWithLayer(engine::Node* parent);
    bool initWithLayer(engine::Node* parent);

    // One tab and its page; an empty title adds neither.
    void addTab(const std::string& title, engine::Layer* page);
    void goToPage() override;
    virtual void goToSpecialPage(int page);
    void removeAllPages() override;
    void setDelegate(TabViewProtocol* delegate) { pDelegate = delegate; }

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    engine::Label* getTitle(int index) const;
    engine::Sprite* getIndicator(int index) const;
    engine::Node* getTabStrip() const { return strip; }

protected:
    TabView() = default;

private:
    TabViewProtocol* pDelegate = nullptr;
    engine::Node* pParent = nullptr;
    std::vector<engine::RefPtr<engine::Label>> vTitles;
    std::vector<engine::RefPtr<engine::Sprite>> vIndicators;
    engine::Sprite* header = nullptr;
    engine::LayerColor* strip = nullptr;
};
