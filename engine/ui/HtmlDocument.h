// HtmlDocument: one HTML page laid out by litehtml, painted through the engine's renderer. The
// litehtml types stay in HtmlDocument.cpp; HtmlView is its only user.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"

namespace engine {

class Renderer;

class HtmlDocument {
public:
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;
        std::string text;
        std::string href;
    };

    // `folder` resolves the page's relative stylesheets and images (FileUtils names). The view
    // is width x height points; one CSS pixel is `zoom` points.
    HtmlDocument(const std::string& html, const std::string& folder, int width, int height, float zoom);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Lays the page out again for a view of that size and zoom.
    void layout(int width, int height, float zoom);
    // The page's height in points.
    float height() const;

    // Paints the page scrolled by `scroll` into the view's rectangle (0,0)-(width,height) of a
    // node's space (y up) mapped by `transform`; the caller clips.
    void paint(Renderer& renderer, const AffineTransform& transform, uint8_t opacity, float scroll);

    // Boxes in points from the page's top left.
    std::vector<Box> select(const std::string& selector) const;
    // The href of the link under a page point (points, y down from the page's top); "" when none.
    std::string linkAt(float x, float y) const;

private:
    class Container;
    std::unique_ptr<Container> container_;
};

}  // namespace engine
