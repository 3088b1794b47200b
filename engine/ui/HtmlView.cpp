/*
 * Holds one laid-out page and a scroll offset, and turns touches and wheel steps into scrolling or
 * link following. Input points become view points with y down, and adding the offset gives the
 * page points used to look up links. Loading builds a document from the current size and zoom, and
 * resizing lays that document out again. Offset changes go through one clamping setter, except
 * that loading a page resets it to 0 directly.
 */
#include "engine/ui/HtmlView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/HtmlDocument.h"
#include "engine/ui/ScrollView.h"

namespace engine {

namespace {

// "Html/a.html" gives "Html"; a name without a slash gives "", which followLink treats as no
// folder prefix.
std::string folderOf(const std::string& page) {
    const size_t slash = page.rfind('/');
    return slash == std::string::npos ? "" : page.substr(0, slash);
}

// Only a colon preceded by scheme characters counts: "mailto:x" passes, but "a.html#b:c" does not,
// because of the '#'.
bool hasScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    return std::all_of(url.begin(), url.begin() + long(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

HtmlView* HtmlView::create(const Size& viewSize) {
    auto* view = new HtmlView();
    if (!view->initWithViewSize(viewSize)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool HtmlView::initWithViewSize(const Size& viewSize) {
    if (!Node::init()) return false;
    // No document exists yet, so this only stores the size and leaves the scroll at 0.
    setContentSize(viewSize);
    listener_ = EventListenerTouchOneByOne::create();
    // The view is a window of its own over the scene: a touch inside is the page's alone.
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        const Vec2 p = viewPointOf(t->getLocation());
        const Size size = getContentSize();
        if (!isVisible() || p.x < 0 || p.y < 0 || p.x >= size.width || p.y >= size.height) return false;
        dragging_ = true;
        dragMoved_ = false;
        dragStart_ = p;
        dragStartScroll_ = scroll_;
        return true;
    };
    listener_->onTouchMoved = [this](Touch* t, Event*) {
        const Vec2 p = viewPointOf(t->getLocation());
        // The flag stays set until the next touch, so a finger that drags and returns to its start
        // doesn't tap a link. Sideways movement alone never sets it.
        if (std::fabs(p.y - dragStart_.y) >= ScrollView::kDragThreshold) dragMoved_ = true;
        // Measured from the drag's start, not the last move: from scroll 100, a finger moving from
        // y 200 to 170 gives 130.
        if (dragMoved_) setScroll(dragStartScroll_ - (p.y - dragStart_.y));
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        dragging_ = false;
        if (!dragMoved_) {
            const Vec2 p = viewPointOf(t->getLocation());
            tapAt(p.x, p.y);
        }
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) { dragging_ = false; };
    wheel_ = EventListenerWheel::create();
    wheel_->onWheel = [this](EventWheel* e) {
        const Vec2 p = viewPointOf(Node::convertViewToWorld(e->getLocationInView()));
        const Size size = getContentSize();
        if (!isVisible() || p.x < 0 || p.y < 0 || p.x >= size.width || p.y >= size.height) return;
        scrollByWheel(e->getSteps());
        e->stopPropagation();
    };
    return true;
}

HtmlView::~HtmlView() = default;

void HtmlView::onEnter() {
    Node::onEnter();
    // A view can enter a scene more than once; the check keeps its listeners from being added
    // twice.
    if (!listener_->isRegistered()) {
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                              this);
    }
    if (!wheel_->isRegistered()) {
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(wheel_.get(),
                                                                                              this);
    }
}

bool HtmlView::loadPage(const std::string& page) {
    const std::string html = FileUtils::getStringFromFile(page);
    // Stored even when reading fails, so getPage() then names the page that failed. An empty file
    // counts as unreadable.
    page_ = page;
    scroll_ = 0;
    markRedraw();
    if (html.empty()) {
        log("HtmlView: cannot read %s", page.c_str());
        document_.reset();
        return false;
    }
    const Size size = getContentSize();
    document_.reset(new HtmlDocument(html, folderOf(page), int(size.width), int(size.height), zoom_));
    return true;
}

void HtmlView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // Layout follows the new size and comes before setScroll, whose limit depends on both the
    // view's and the page's height. A zoom set since loading also takes effect here.
    if (document_) document_->layout(int(size.width), int(size.height), zoom_);
    setScroll(scroll_);
}

float HtmlView::getDocumentHeight() const { return document_ ? document_->height() : 0.f; }

// A 500-point page in a 320-point view scrolls up to 180; a page shorter than the view gives 0,
// which keeps the clamp's bounds in order.
float HtmlView::maxScroll() const { return std::max(0.f, getDocumentHeight() - getContentSize().height); }

void HtmlView::setScroll(float scroll) {
    const float clamped = std::round(std::clamp(scroll, 0.f, maxScroll()));
    if (clamped != scroll_) markRedraw();
    scroll_ = clamped;
}

void HtmlView::scrollByWheel(float steps) { setScroll(scroll_ - steps * kWheelStep); }

std::vector<HtmlView::Box> HtmlView::find(const std::string& selector) const {
    std::vector<Box> boxes;
    if (!document_) return boxes;
    for (const auto& b : document_->select(selector)) {
        boxes.push_back({b.x, b.y, b.width, b.height, b.text, b.href});
    }
    return boxes;
}

bool HtmlView::tapAt(float x, float y) {
    if (!document_) return false;
    // The tap is relative to the view's top: y 40 at scroll 300 looks up page y 340.
    const std::string href = document_->linkAt(x, y + scroll_);
    if (href.empty()) return false;
    followLink(href);
    return true;
}

void HtmlView::followLink(const std::string& url) {
    if (hasScheme(url)) {
        if (onExternalLink) onExternalLink(url);
        return;
    }
    // A page of the same folder; the fragment is dropped (the page opens at its top).
    const std::string target = url.substr(0, url.find('#'));
    // A bare "#part" leaves nothing before the '#', so it returns to the top of the current page
    // without reloading.
    if (target.empty()) {
        setScroll(0);
        return;
    }
    // Any ".." is refused, even inside a file name. A subfolder such as "sub/b.html" is allowed,
    // and later links then resolve from that subfolder.
    if (target[0] == '/' || target.find("..") != std::string::npos ||
        target.find('\\') != std::string::npos) {
        log("HtmlView: %s leaves the pages' folder", url.c_str());
        return;
    }
    const std::string folder = folderOf(page_);
    loadPage(folder.empty() ? target : folder + "/" + target);
}

Vec2 HtmlView::viewPointOf(const Vec2& worldPoint) const {
    const Vec2 p = convertToNodeSpace(worldPoint);
    // Node space has y up, so in a 320-point view node y 300 becomes 20 from the top.
    return Vec2(p.x, getContentSize().height - p.y);
}

void HtmlView::draw(Renderer& renderer, const DrawState& state) {
    if (!document_) return;
    const Size size = getContentSize();
    // paint leaves clipping to its caller, so the page is confined here; each push needs the
    // matching pop below.
    renderer.pushClipRect(state.transform.apply(Rect(0, 0, size.width, size.height)));
    document_->paint(renderer, state.transform, state.opacity, scroll_);
    renderer.popClipRect();
}

}  // namespace engine
