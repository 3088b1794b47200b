// TabView: titles, indicators, title taps and the strip that follows the pages.
#include "ui/TabView.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/IntervalActions.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "ui/WidgetFactory.h"

namespace {
// Keeps a strip of titles and indicators in step with the pages of the scroll layer. addTab places
// title i a third of the screen width times i along the strip, and moving the strip brings the
// current title to the middle. While a finger drags, onTouchMoved shifts the strip and fades the
// indicator; on release or cancel, goToPage slides it to its resting place, recolours the titles
// and tells the delegate. Titles and indicators are looked up by page number.
engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }
const engine::Color3B kWhite(255, 255, 255);
}  // namespace

TabView* TabView::createWithLayer(engine::Node* parent) {
    return engine::makeAutoreleased(new TabView(), [parent](TabView* t) { return t->initWithLayer(parent); });
}

bool TabView::initWithLayer(engine::Node* parent) {
    if (!ScrollLayer::init()) return false;
    pDelegate = nullptr;
    pParent = parent;
    const engine::Size size = visibleSize();
    if (parent) parent->addChild(this, 0);
    // Header and strip are added to the parent beside this layer, not inside it, so scrolling the
    // pages does not carry them along.
    header = newSprite("Images/Tab/sprTabHeadView", size.width / 2, size.height, parent, 1, SCALE_STRETCH);
    // With the anchor at its top centre, the picture hangs down from the top edge of the screen.
    if (header) header->setAnchorPoint(engine::Vec2(0.5f, 1));
    // Fully transparent: the layer only serves to move the titles and indicators together.
    strip = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    strip->setPosition(size.width / 2, 0);
    if (parent) parent->addChild(strip, 2);
    return true;
}

engine::Label* TabView::getTitle(int index) const {
    return index >= 0 && index < static_cast<int>(vTitles.size()) ? vTitles[index].get() : nullptr;
}

engine::Sprite* TabView::getIndicator(int index) const {
    return index >= 0 && index < static_cast<int>(vIndicators.size()) ? vIndicators[index].get() : nullptr;
}

void TabView::addTab(const std::string& title, engine::Layer* page) {
    if (title.empty()) return;
    const engine::Size size = visibleSize();
    // Read before addPage, so the first tab gets 0 and starts highlighted.
    const int i = static_cast<int>(vPages.size());
    // The title row and the indicator row are two points of the header picture.
    float titleY = size.height * (1 - 76.0f / DESIGN_HEIGHT);
    // Without a header picture, the rows fall back to 76 and 116 design units below the top. Both
    // match the points 60 and 20 above the bottom of a header 136 high.
    float indicatorY = size.height * (1 - 116.0f / DESIGN_HEIGHT);
    if (header) {
        // The strip stays at y 0, so a world height can serve as a child's y as long as the parent
        // itself is not shifted.
        titleY = header->convertToWorldSpace(engine::Vec2(320, 60)).y;
        indicatorY = header->convertToWorldSpace(engine::Vec2(320, 20)).y;
    }
    const float x = size.width / 3 * static_cast<float>(i);
    const int fontSize = static_cast<int>(static_cast<double>(size.width) / DESIGN_WIDTH * 30);
    if (engine::Label* label =
            newLabel(title, "Fonts/ROBOTO-BLACK.TTF", fontSize, x, titleY, strip, 2, SCALE_NONE)) {
        label->setTag(i);
        label->setColor(i == 0 ? kCurrentTitleColor : kWhite);
        vTitles.emplace_back(label);
    }
    if (engine::Sprite* indicator =
            newSprite("Images/Tab/sprTabIndicator", x, indicatorY, strip, 1, SCALE_NONE)) {
        if (i > 0) indicator->setOpacity(0);
        vIndicators.emplace_back(indicator);
    }
    addPage(page);
}

void TabView::goToPage() {
    ScrollLayer::goToPage();
    const float width = visibleSize().width;
    // An earlier slide may still be running; two moves at once would pull the strip to different
    // places.
    strip->stopAllActions();
    // For a width of 600 and page 2, the title sits at 400 in the strip and the strip goes to 300
    // - 400 = -100, which puts the title at 300, the middle.
    strip->runAction(engine::MoveTo::create(
        kSnapSeconds, engine::Vec2(width / 2 - static_cast<float>(nCurrentPage) * width / 3, 0)));
    for (size_t i = 0; i < vTitles.size(); ++i)
        vTitles[i]->setColor(static_cast<int>(i) == nCurrentPage ? kCurrentTitleColor : kWhite);
    for (size_t i = 0; i < vIndicators.size(); ++i)
        vIndicators[i]->setOpacity(static_cast<int>(i) == nCurrentPage ? 255 : 0);
    if (pDelegate) pDelegate->onTabChanged();
}

void TabView::goToSpecialPage(int page) {
    setCurrentPage(page);
    goToPage();
}

void TabView::removeAllPages() {
    // The indicators go with their titles, so a new set of tabs starts clean.
    for (auto& title : vTitles) strip->removeChild(title.get(), true);
    for (auto& indicator : vIndicators) strip->removeChild(indicator.get(), true);
    vTitles.clear();
    vIndicators.clear();
    ScrollLayer::removeAllPages();
}

bool TabView::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    const engine::Vec2 p = touch->getLocation();
    for (size_t i = 0; i < vTitles.size(); ++i) {
        engine::Rect box = vTitles[i]->getBoundingBox();
        // The box is in strip coordinates and the touch in world ones. Only the origin is
        // converted, which is enough while the strip is not scaled.
        box.origin = strip->convertToWorldSpace(box.origin);
        if (box.containsPoint(p)) {
            setCurrentPage(static_cast<int>(i));
            return false;
        }
    }
    return ScrollLayer::onTouchBegan(touch, event);
}

void TabView::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    ScrollLayer::onTouchMoved(touch, event);
    const float width = visibleSize().width;
    // Dividing by 3 matches the title spacing: a drag of one full page width moves the strip by
    // exactly one title.
    strip->setPositionX(width / 2 + getPositionX() / 3);
    engine::Sprite* indicator = getIndicator(nCurrentPage);
    if (!indicator) return;
    const float worldX = strip->convertToWorldSpace(indicator->getPosition()).x;
    const int d = static_cast<int>(std::fabs(width / 2 - worldX));
    // The indicator fades with its distance from the middle and is gone at half a title's spacing.
    // For a width of 600 and a distance of 50, v is 127 and the opacity 128; the clamp keeps
    // longer distances from wrapping round in uint8_t.
    const int v = std::clamp(static_cast<int>(static_cast<float>(d) / (width / 6) * 255), 0, 255);
    indicator->setOpacity(static_cast<uint8_t>(255 - v));
}

void TabView::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    ScrollLayer::onTouchEnded(touch, event);
    goToPage();
}

// Skips the base class handler and settles on the page that is already current.
void TabView::onTouchCancelled(engine::Touch*, engine::Event*) { goToPage(); }
