// ScrollLayer: page placement, drag, snap.
#include "ui/ScrollLayer.h"

#include "engine/actions/IntervalActions.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"

namespace {
float visibleWidth() { return engine::Director::getInstance()->getVisibleSize().width; }
engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }
}  // namespace

ScrollLayer* ScrollLayer::create() {
    return engine::makeAutoreleased(new ScrollLayer(), [](ScrollLayer* l) { return l->init(); });
}

bool ScrollLayer::init() {
    if (!engine::Layer::init()) return false;
    vPages.reserve(5);
    return true;
}

void ScrollLayer::onEnter() {
    engine::Layer::onEnter();
    // The listener lives with the layer: it serves only while the layer is on stage.
    if (!bListening) {
        bListening = true;
        listenForTouches(true);
    }
}

// With a width of 640 and a delta of 40, pages rest 600 apart, so 40 points of the next page show
// at the edge.
float ScrollLayer::pagePitch() const { return visibleWidth() - static_cast<float>(nPageDelta); }

engine::Layer* ScrollLayer::getPage(int index) const {
    return index >= 0 && index < static_cast<int>(vPages.size()) ? vPages[index].get() : nullptr;
}

void ScrollLayer::addPage(engine::Layer* page) {
    if (!page) return;
    page->setContentSize(visibleSize());
    // nTotalPages is still the new page's index here. The place is fixed now, while goToPage uses
    // the current pitch, so setPageDelta must be called before the first page is added.
    page->setPosition(pagePitch() * static_cast<float>(nTotalPages), 0);
    addChild(page);
    vPages.emplace_back(page);
    nTotalPages = static_cast<int>(vPages.size());
}

void ScrollLayer::goToPage() {
    // A snap still running would fight the new move over the layer's position.
    stopAllActions();
    runAction(engine::MoveTo::create(kSnapSeconds,
                                     engine::Vec2(-static_cast<float>(nCurrentPage) * pagePitch(), 0)));
}

// The number is not clamped: callers must pass 0 to nTotalPages - 1.
void ScrollLayer::setCurrentPage(int page) {
    nCurrentPage = page;
    goToPage();
}

void ScrollLayer::removeAllPages() {
    while (!vPages.empty()) {
        // This reference keeps the page alive between leaving the vector and being removed as a
        // child.
        engine::RefPtr<engine::Layer> page = vPages.back();
        vPages.pop_back();
        removeChild(page.get(), true);
    }
    nTotalPages = 0;
}

bool ScrollLayer::onTouchBegan(engine::Touch* touch, engine::Event*) {
    ptBegin = touch->getLocation();
    ptLast = ptBegin;
    return true;
}

void ScrollLayer::onTouchMoved(engine::Touch* touch, engine::Event*) {
    engine::Vec2 p = touch->getLocation();
    setPosition(getPositionX() + p.x - ptLast.x, getPositionY());
    ptLast = p;
}

void ScrollLayer::onTouchEnded(engine::Touch* touch, engine::Event*) {
    ptEnd = touch->getLocation();
    float dx = ptEnd.x - ptBegin.x, dy = ptEnd.y - ptBegin.y;
    // Squared lengths are compared, which spares a square root: the limit is 25.
    if (dx * dx + dy * dy < kTapDistance * kTapDistance) return;
    // Page n rests at -n times the pitch, so this sum is the distance dragged from rest. On page 1
    // with pitch 600, x = -700 gives -100, past -75, and page 2 follows. A short drag, or one
    // beyond the first or last page, keeps the index and slides back.
    int offset = static_cast<int>(getPositionX() + static_cast<float>(nCurrentPage) * pagePitch());
    if (offset > kPageTurnDistance && nCurrentPage > 0)
        --nCurrentPage;
    else if (offset < -kPageTurnDistance && nCurrentPage < nTotalPages - 1)
        ++nCurrentPage;
    goToPage();
}

void ScrollLayer::onTouchCancelled(engine::Touch*, engine::Event*) {}
