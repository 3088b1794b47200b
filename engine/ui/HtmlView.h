// HtmlView: a local HTML page (with its stylesheets) laid out by litehtml and drawn through the
// engine: text through the TrueType text raster, boxes, borders and backgrounds as solid
// rectangles, all clipped to the view. A drag or the wheel scrolls it and stops at its ends; a
// tap on a link either opens another page of the same folder in the view or hands the URL on.
// litehtml stays in the .cpp files.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Node.h"

namespace engine {

class HtmlDocument;

class HtmlView : public Node {
public:
    static HtmlView* create(const Size& viewSize);
    bool initWithViewSize(const Size& viewSize);
    ~HtmlView() override;

    // Loads `page` (a path FileUtils resolves, e.g. "Html/help_Learn_Tips.html") at the top.
    // False, and an empty view, when the file cannot be read.
    bool loadPage(const std::string& page);
    const std::string& getPage() const { return page_; }
    // Points per CSS pixel (1 unless set), for pages that read alike on every screen; takes
    // effect at the next page.
    void setZoom(float zoom) { zoom_ = zoom; }
    float getZoom() const { return zoom_; }

    // Called with a link's URL that is not a page of the view's folder (http, https, mailto...).
    std::function<void(const std::string& url)> onExternalLink;

    // Scroll position: points of the page above the view's top, 0..maxScroll().
    float getScroll() const { return scroll_; }
    float maxScroll() const;
    void setScroll(float scroll);
    // The wheel's steps (positive: towards the page's top, as SDL reports them).
    void scrollByWheel(float steps);
    static constexpr float kWheelStep = 48;

    // The laid-out page's height in points (0 without a page).
    float getDocumentHeight() const;
    // Boxes of the elements a CSS selector matches, in page points (y down from the page's top),
    // and their text; for the shell's checks and the tests.
    struct Box {
        float x, y, width, height;
        std::string text;
        std::string href;
    };
    std::vector<Box> find(const std::string& selector) const;

    // A tap at a point of the view (points, y down from the view's top), as a finger's release
    // without a drag: follows the link there. Returns whether a link was followed.
    bool tapAt(float x, float y);

    void setContentSize(const Size& size) override;
    void draw(Renderer& renderer, const DrawState& state) override;
    void onEnter() override;

protected:
    HtmlView() = default;

private:
    void followLink(const std::string& url);
    Vec2 viewPointOf(const Vec2& worldPoint) const;

    std::unique_ptr<HtmlDocument> document_;
    std::string page_;
    float scroll_ = 0;
    float zoom_ = 1;
    bool dragging_ = false;
    bool dragMoved_ = false;
    Vec2 dragStart_;
    float dragStartScroll_ = 0;
    RefPtr<EventListenerTouchOneByOne> listener_;
    RefPtr<EventListenerWheel> wheel_;
};

}  // namespace engine
