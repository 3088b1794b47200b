// ScrollLayer: full-screen pages side by side that follow the finger (or the mouse) horizontally
// and snap to a page when it lifts. A drag of more than kPageTurnDistance points from the current
// page's resting place turns one page; less than kTapDistance of travel is a tap and leaves the
// layer where it is.
#pragma once
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Layer.h"

class ScrollLayer : public engine::Layer {
public:
    static constexpr int kPageTurnDistance = 75;
    static constexpr float kTapDistance = 5;
    static constexpr float kSnapSeconds = 0.2f;

    static ScrollLayer* create();
    bool init() override;

    virtual void goToPage();
    virtual void addPage(engine::Layer* page);
    virtual int getTotalPage() const { return nTotalPages; }
    virtual int getCurrentPage() const { return nCurrentPage; }
    virtual void setCurrentPage(int page);
    virtual void setPageDelta(int delta) { nPageDelta = delta; }
    virtual void removeAllPages();

    void onEnter() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    engine::Layer* getPage(int index) const;

protected:
    ScrollLayer() = default;
    // The distance between two pages' resting places.
    float pagePitch() const;

    engine::Vec2 ptBegin, ptEnd, ptLast;
    int nTotalPages = 0;
    int nCurrentPage = 0;
    int nPageDelta = 0;
    std::vector<engine::RefPtr<engine::Layer>> vPages;

private:
    bool bListening = false;
};
