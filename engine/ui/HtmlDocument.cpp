// litehtml's document container over the engine: fonts from the TrueType font cache, text as
// textures of the text raster (one per word, font and size, drawn tinted), boxes, borders and
// list markers as triangles, images as textures.
#include "engine/ui/HtmlDocument.h"

#include <SDL_ttf.h>
#include <litehtml.h>

#include <cmath>
#include <map>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/HtmlMasterCss.h"
#include "engine/ui/TextRaster.h"

namespace engine {

namespace {

const char* const kRegularFont = "Fonts/ROBOTO-REGULAR.TTF";
const char* const kBoldFont = "Fonts/ROBOTO-BLACK.TTF";

// One font as litehtml asked for it. Size and ascent are in CSS pixels, before the zoom;
// drawnSize() gives the size really rasterized.
struct FontRecord {
    std::string file;
    int size = 0;
    bool underline = false;
    bool lineThrough = false;
    int ascent = 0;
};

// What paint() hands litehtml as its device context.
struct PaintTarget {
    Renderer* renderer;
    AffineTransform transform;
    uint8_t opacity;
    float scroll;      // CSS pixels
    float viewHeight;  // CSS pixels
};

// Multiplies the two alphas in int, since the product does not fit a byte: alpha 128 at opacity
// 128 is 16384 / 255 = 64.
Color4B colorOf(const litehtml::web_color& c, uint8_t opacity) {
    return Color4B(c.red, c.green, c.blue, uint8_t(int(c.alpha) * opacity / 255));
}

// A page rectangle (y down from the page's top) in the view's node space (y up).
Rect nodeRect(const PaintTarget& t, float x, float y, float w, float h) {
    // The height is taken off because a node rectangle starts at its bottom edge. With a view 300
    // high scrolled by 100, a box at y 150 and 20 high starts at 300 - 50 - 20 = 230.
    return Rect(x, t.viewHeight - (y - t.scroll) - h, w, h);
}

// Same flip as nodeRect(), but a point has no height to take off.
Vec2 nodePoint(const PaintTarget& t, float x, float y) { return Vec2(x, t.viewHeight - (y - t.scroll)); }

// The outline of a rounded rectangle (page coordinates), clockwise from the top-left corner's
// start, `steps` points per corner so that two outlines of one box pair up point by point.
std::vector<Vec2> roundedOutline(float x, float y, float w, float h, const float r[4]) {
    // Both ends of each arc are included, so a corner gives 9 points and the outline 36. A corner
    // of radius 0 gives 9 equal points, which keeps the count the same for fillBand().
    constexpr int steps = 8;
    const float cx[4] = {x + r[0], x + w - r[1], x + w - r[2], x + r[3]};
    const float cy[4] = {y + r[0], y + r[1], y + h - r[2], y + h - r[3]};
    // Degrees with y down: 180 points left and 270 points up, so the top-left corner runs from the
    // left edge to the top edge. The order matches cx and cy: top-left, top-right, bottom-right,
    // bottom-left.
    const float start[4] = {180, 270, 0, 90};
    std::vector<Vec2> points;
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= steps; ++i) {
            const float a = (start[corner] + 90.f * float(i) / steps) * float(M_PI) / 180.f;
            points.emplace_back(cx[corner] + r[corner] * std::cos(a), cy[corner] + r[corner] * std::sin(a));
        }
    }
    return points;
}

// Fills with a fan of triangles around the first point, which is right for convex outlines such as
// those of roundedOutline(). Its 36 points make 34 triangles; fewer than three points make none.
void fillOutline(const PaintTarget& t, const std::vector<Vec2>& outline, const Color4B& color) {
    std::vector<Vertex> vertices;
    for (size_t i = 1; i + 1 < outline.size(); ++i) {
        for (const Vec2& p : {outline[0], outline[i], outline[i + 1]}) {
            vertices.push_back({t.transform.apply(nodePoint(t, p.x, p.y)), color, Vec2()});
        }
    }
    t.renderer->drawTriangles(nullptr, vertices);
}

// The band between two outlines of the same point count.
void fillBand(const PaintTarget& t, const std::vector<Vec2>& outer, const std::vector<Vec2>& inner,
              const Color4B& color) {
    std::vector<Vertex> vertices;
    const size_t n = outer.size();
    // Each step joins a pair of neighbouring points on both outlines with two triangles, and j
    // wraps to 0 to close the ring. `inner` is indexed by the size of `outer`, so it must not be
    // shorter.
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        for (const Vec2& p : {outer[i], outer[j], inner[i], inner[i], outer[j], inner[j]}) {
            vertices.push_back({t.transform.apply(nodePoint(t, p.x, p.y)), color, Vec2()});
        }
    }
    t.renderer->drawTriangles(nullptr, vertices);
}

}  // namespace

class HtmlDocument::Container : public litehtml::document_container {
public:
    // The master stylesheet has to be in the context before load() hands that context to the
    // parser.
    explicit Container(const std::string& folder) : folder_(folder) {
        context_.load_master_stylesheet(kHtmlMasterCss);
    }
    ~Container() {
        // The document's fonts and elements go before the container they call back.
        document_.reset();
    }

    void load(const std::string& html, int width, int height, float zoom) {
        // The view comes first: while parsing, litehtml already calls back for fonts, text widths
        // and the client area, and these answers depend on the zoom and the size.
        setView(width, height, zoom);
        document_ = litehtml::document::createFromUTF8(html.c_str(), this, &context_);
        if (document_) document_->render(width_);
    }
    void layout(int width, int height, float zoom) {
        // Fonts are measured at the zoomed size: a new zoom needs the page parsed again.
        if (zoom != zoom_ && document_)
            log("HtmlView: the zoom changes at the next page");
        else
            setView(width, height, zoom);
        if (document_) document_->render(width_);
    }
    litehtml::document* document() const { return document_.get(); }
    float zoom() const { return zoom_; }
    int viewHeight() const { return height_; }

    // -- document_container ------------------------------------------------------------------
    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        FontRecord record;
        // The face name and the italic style are ignored; only the weight chooses the file. Weight
        // 500 gives the regular font, 700 the bold one.
        record.file = weight >= 600 ? kBoldFont : kRegularFont;
        record.size = size;
        record.underline = (decoration & litehtml::font_decoration_underline) != 0;
        record.lineThrough = (decoration & litehtml::font_decoration_linethrough) != 0;
        TTF_Font* font = FontCache::font(record.file, size);
        if (font && fm) {
            fm->ascent = TTF_FontAscent(font);
            // SDL_ttf reports the descent as a negative number and litehtml wants a positive one:
            // -5 becomes 5.
            fm->descent = -TTF_FontDescent(font);
            fm->height = TTF_FontHeight(font);
            int w = 0, h = 0;
            // TTF_SizeUTF8 gives the height of the line, not of the letter, so half of it stands
            // for the height of an x.
            fm->x_height = TTF_SizeUTF8(font, "x", &w, &h) == 0 ? h / 2 : size / 2;
            // Decorated text needs its spaces drawn as well, or the line would break between
            // words.
            fm->draw_spaces = record.underline || record.lineThrough;
        }
        record.ascent = font ? TTF_FontAscent(font) : size;
        // Ids start at 1, so 0 stays free for "no font", which draw_list_marker() tests for.
        fonts_[++lastFont_] = record;
        return lastFont_;
    }
    // Drops only the record. The opened font belongs to FontCache and may serve other records.
    void delete_font(litehtml::uint_ptr font) override { fonts_.erase(font); }

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
        const auto it = fonts_.find(font);
        if (it == fonts_.end()) return 0;
        // Measured as drawn (at the zoomed size), so that no line overflows its box.
        TTF_Font* ttf = FontCache::font(it->second.file, drawnSize(it->second));
        int w = 0, h = 0;
        if (!ttf || TTF_SizeUTF8(ttf, text, &w, &h) != 0) return 0;
        // Back to CSS pixels, rounded up so that the box is never narrower than the text: 101
        // pixels at zoom 2 give 51.
        return int(std::ceil(float(w) / zoom_));
    }

    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position& pos) override {
        const auto it = fonts_.find(font);
        if (it == fonts_.end()) return;
        const PaintTarget& t = *reinterpret_cast<PaintTarget*>(hdc);
        const FontRecord& f = it->second;
        const Color4B tint = colorOf(color, t.opacity);
        Texture* texture = textTexture(text, f);
        if (texture) {
            // The texture was rasterized at the zoomed size, so it is divided by the zoom here and
            // paint()'s transform scales it up again. At zoom 2 a word 200 pixels wide takes 100
            // CSS pixels, and ends up 200 wide in the view.
            const Size pixels = texture->getContentSize();
            const Size size(pixels.width / zoom_, pixels.height / zoom_);
            const Rect r = nodeRect(t, float(pos.x), float(pos.y), size.width, size.height);
            t.renderer->drawTexture(texture, Rect(0, 0, pixels.width, pixels.height), size,
                                    t.transform * AffineTransform::translation(r.origin.x, r.origin.y), tint);
        }
        // A fourteenth of the font size, at least 1: size 28 gives 2. The lines are drawn even
        // when there is no texture, so the underline also runs below spaces.
        const float thickness = std::max(1.f, float(f.size) / 14.f);
        if (f.underline) {
            // pos.y + ascent is the baseline; the underline starts one thickness below it.
            const float y = float(pos.y + f.ascent) + thickness;
            t.renderer->drawSolidRect(nodeRect(t, float(pos.x), y, float(pos.width), thickness), t.transform,
                                      tint);
        }
        if (f.lineThrough) {
            // Three tenths of the size above the baseline, through the small letters: 6 pixels at
            // size 20.
            const float y = float(pos.y + f.ascent) - float(f.size) * 0.3f;
            t.renderer->drawSolidRect(nodeRect(t, float(pos.x), y, float(pos.width), thickness), t.transform,
                                      tint);
        }
    }

    // Whole pixels, rounded down: 12 pt is 16 px, 10 pt is 13 px.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "Roboto"; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        const PaintTarget& t = *reinterpret_cast<PaintTarget*>(hdc);
        const Color4B color = colorOf(marker.color, t.opacity);
        const litehtml::position& p = marker.pos;
        switch (marker.marker_type) {
            case litehtml::list_style_type_disc:
            case litehtml::list_style_type_circle: {
                // The circle takes the shorter side of the marker's box as its diameter and starts
                // at the box's top-left corner.
                const float r = float(std::min(p.width, p.height)) / 2;
                const float radii[4] = {r, r, r, r};
                const auto outline = roundedOutline(float(p.x), float(p.y), 2 * r, 2 * r, radii);
                if (marker.marker_type == litehtml::list_style_type_disc) {
                    fillOutline(t, outline, color);
                } else {
                    // The ring is a third of the radius thick, at least 1: radius 6 gives a ring
                    // of 2 around a hole of radius 4.
                    const float w = std::max(1.f, r / 3);
                    const float inner[4] = {r - w, r - w, r - w, r - w};
                    fillBand(t, outline,
                             roundedOutline(float(p.x) + w, float(p.y) + w, 2 * (r - w), 2 * (r - w), inner),
                             color);
                }
                break;
            }
            case litehtml::list_style_type_square:
                t.renderer->drawSolidRect(
                    nodeRect(t, float(p.x), float(p.y), float(p.width), float(p.height)), t.transform, color);
                break;
            // Every other marker type ends up here too, so letters and Roman numerals come out as
            // decimal numbers.
            default: {
                // Numbered lists: the number and a dot, right-aligned before the item.
                if (!marker.font) break;
                const std::string label = std::to_string(marker.index) + ".";
                const int w = text_width(label.c_str(), marker.font);
                const auto it = fonts_.find(marker.font);
                const int h = it == fonts_.end()
                                  ? p.height
                                  : TTF_FontHeight(FontCache::font(it->second.file, it->second.size));
                // The label's right and bottom edges meet those of the marker's box. In a box at x
                // 10 and 20 wide, a label 14 wide starts at 16; a label wider than the box sticks
                // out to the left.
                litehtml::position at(p.x + p.width - w, p.y + p.height - h, w, h);
                draw_text(hdc, label.c_str(), marker.font, marker.color, at);
                break;
            }
        }
    }

    // Loading only fills the cache; get_image_size() and draw_background() then find the texture
    // under the same name.
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) override { image(src); }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override {
        Texture* texture = image(src);
        // One image pixel counts as one CSS pixel, so images grow with the zoom. A missing image
        // is 0 by 0.
        sz.width = texture ? texture->getPixelsWide() : 0;
        sz.height = texture ? texture->getPixelsHigh() : 0;
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        const PaintTarget& t = *reinterpret_cast<PaintTarget*>(hdc);
        const litehtml::position& b = bg.clip_box;
        if (bg.color.alpha != 0) {
            const litehtml::border_radiuses& r = bg.border_radius;
            // Only the horizontal radii are read: the corners are drawn as circle arcs.
            if (r.top_left_x || r.top_right_x || r.bottom_right_x || r.bottom_left_x) {
                const float radii[4] = {float(r.top_left_x), float(r.top_right_x), float(r.bottom_right_x),
                                        float(r.bottom_left_x)};
                fillOutline(t, roundedOutline(float(b.x), float(b.y), float(b.width), float(b.height), radii),
                            colorOf(bg.color, t.opacity));
            } else {
                t.renderer->drawSolidRect(
                    nodeRect(t, float(b.x), float(b.y), float(b.width), float(b.height)), t.transform,
                    colorOf(bg.color, t.opacity));
            }
        }
        // The colour is already drawn at this point, so it shows through the image's transparent
        // parts.
        if (bg.image.empty()) return;
        Texture* texture = image(bg.image.c_str());
        if (!texture) return;
        // The whole texture is stretched to the size litehtml worked out and drawn once; white
        // leaves its colours as they are.
        const float w = float(bg.image_size.width), h = float(bg.image_size.height);
        const Rect r = nodeRect(t, float(bg.position_x), float(bg.position_y), w, h);
        t.renderer->drawTexture(texture, Rect(Vec2(), texture->getContentSize()), Size(w, h),
                                t.transform * AffineTransform::translation(r.origin.x, r.origin.y),
                                Color4B(255, 255, 255, t.opacity));
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& p,
                      bool) override {
        const PaintTarget& t = *reinterpret_cast<PaintTarget*>(hdc);
        const litehtml::border_radiuses& r = borders.radius;
        const bool rounded = r.top_left_x || r.top_right_x || r.bottom_right_x || r.bottom_left_x;
        // A band has one thickness all round, so it needs four equal widths. Rounded borders of
        // unequal widths are drawn as straight sides below.
        const bool even = borders.left.width == borders.top.width &&
                          borders.left.width == borders.right.width &&
                          borders.left.width == borders.bottom.width;
        if (rounded && even && borders.left.width > 0 && borders.left.style != litehtml::border_style_none) {
            // One colour all round (the help pages' frame): a band between two rounded outlines.
            const float w = float(borders.left.width);
            const float outer[4] = {float(r.top_left_x), float(r.top_right_x), float(r.bottom_right_x),
                                    float(r.bottom_left_x)};
            float inner[4];
            // The inner corner shares the outer one's centre: radius 8 with a border of 3 leaves
            // 5. Radius 2 would go below zero, so it becomes a square corner.
            for (int i = 0; i < 4; ++i) inner[i] = std::max(0.f, outer[i] - w);
            fillBand(t, roundedOutline(float(p.x), float(p.y), float(p.width), float(p.height), outer),
                     roundedOutline(float(p.x) + w, float(p.y) + w, float(p.width) - 2 * w,
                                    float(p.height) - 2 * w, inner),
                     colorOf(borders.left.color, t.opacity));
            return;
        }
        auto side = [&](const litehtml::border& b, float x, float y, float w, float h) {
            if (b.width <= 0 || b.style == litehtml::border_style_none ||
                b.style == litehtml::border_style_hidden)
                return;
            t.renderer->drawSolidRect(nodeRect(t, x, y, w, h), t.transform, colorOf(b.color, t.opacity));
        };
        const float x = float(p.x), y = float(p.y), w = float(p.width), h = float(p.height);
        // The top and bottom sides span the full width, and the left and right sides the full
        // height. The corners thus belong to both, and the side drawn later lies on top.
        side(borders.top, x, y, w, float(borders.top.width));
        side(borders.bottom, x, y + h - float(borders.bottom.width), w, float(borders.bottom.width));
        side(borders.left, x, y, float(borders.left.width), h);
        side(borders.right, x + w - float(borders.right.width), y, float(borders.right.width), h);
    }

    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    // Nothing happens here on a click; linkAt() is the way to find the link under a point.
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (tt == litehtml::text_transform_uppercase) {
            // The cast is needed because bytes of UTF-8 text above 127 can be negative as char,
            // which toupper() does not accept. Letters are changed byte by byte.
            for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
        } else if (tt == litehtml::text_transform_lowercase) {
            for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) override {
        text = FileUtils::getStringFromFile(resolve(url));
        if (text.empty()) log("HtmlView: no stylesheet %s", url.c_str());
    }
    // Clips are not applied, so an element that crosses the edge of the view is drawn whole.
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override {
        client = litehtml::position(0, 0, width_, height_);
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // A null element tells litehtml to make its own for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        // Media queries see the view in CSS pixels: a view 800 wide at zoom 2 matches rules for
        // 400.
        media.width = media.device_width = width_;
        media.height = media.device_height = height_;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture.clear();
    }

private:
    // Relative names of the page's folder only; a name with a scheme, a root or ".." gives "".
    std::string resolve(const std::string& url) const {
        // With the folder "help", "img/a.png" becomes "help/img/a.png". The ".." test looks at the
        // whole text, so a name like "a..b.png" is refused as well.
        if (url.empty() || url[0] == '/' || url.find(':') != std::string::npos ||
            url.find("..") != std::string::npos) {
            return "";
        }
        return folder_.empty() ? url : folder_ + "/" + url;
    }

    // Looks the image up by the name the page uses and loads it on first use. The map keeps the
    // reference and entries are not removed, so the plain pointer stays valid as long as the
    // container.
    Texture* image(const std::string& src) {
        auto it = images_.find(src);
        if (it != images_.end()) return it->second.get();
        const std::string name = resolve(src);
        RefPtr<Texture> texture;
        if (!name.empty() && FileUtils::isFileExist(name)) {
            texture = Texture::createWithFile(FileUtils::fullPathForFilename(name));
        }
        if (!texture) log("HtmlView: no image %s", src.c_str());
        // A failure is stored as well, as a null texture, so a missing image is looked for and
        // logged once and not at each draw.
        return (images_[src] = texture).get();
    }

    int drawnSize(const FontRecord& font) const {
        // Rounded to whole points, at least 1: size 16 at zoom 1.1 is 17.6, so 18.
        return std::max(1, int(std::lround(float(font.size) * zoom_)));
    }

    void setView(int width, int height, float zoom) {
        // A zoom of zero or less counts as 1, since sizes are divided by it here and in the text
        // methods. Width and height stay at least 1, however small the view is.
        zoom_ = zoom > 0 ? zoom : 1;
        width_ = std::max(1, int(std::lround(float(width) / zoom_)));
        height_ = std::max(1, int(std::lround(float(height) / zoom_)));
    }

    Texture* textTexture(const std::string& text, const FontRecord& font) {
        // The colour is not in the key, because draw_text() tints the texture. Nor is the zoom:
        // layout() does not change it once there is a document, so one key means one drawn size.
        const std::string key = font.file + '\n' + std::to_string(font.size) + '\n' + text;
        auto it = texts_.find(key);
        if (it != texts_.end()) return it->second.get();
        TextStyle style;
        style.fontFile = font.file;
        style.fontSize = drawnSize(font);
        TextBitmap bitmap = rasterizeText(text, style);
        RefPtr<Texture> texture;
        // Text without pixels is stored as a null texture: draw_text() skips it, and it is not
        // rasterized again.
        if (bitmap.width > 0 && bitmap.height > 0) {
            texture = Texture::createWithPixels(bitmap.width, bitmap.height, std::move(bitmap.rgba));
        }
        return (texts_[key] = texture).get();
    }

    std::string folder_;
    // Declared before the document, which was created with a pointer to it, and so destroyed after
    // it.
    litehtml::context context_;
    litehtml::document::ptr document_;
    // Destroyed before document_ by member order, yet the document calls delete_font() as it goes.
    // This is why the destructor resets the document first.
    std::map<litehtml::uint_ptr, FontRecord> fonts_;
    litehtml::uint_ptr lastFont_ = 0;
    std::map<std::string, RefPtr<Texture>> images_;
    std::map<std::string, RefPtr<Texture>> texts_;
    int width_ = 0, height_ = 0;  // CSS pixels
    float zoom_ = 1;
};

HtmlDocument::HtmlDocument(const std::string& html, const std::string& folder, int width, int height,
                           float zoom)
    : container_(new Container(folder)) {
    container_->load(html, width, height, zoom);
}

HtmlDocument::~HtmlDocument() = default;

void HtmlDocument::layout(int width, int height, float zoom) { container_->layout(width, height, zoom); }

float HtmlDocument::height() const {
    litehtml::document* doc = container_->document();
    // litehtml's height is in CSS pixels and the caller's units are zoomed: 600 at zoom 1.5 is
    // 900. Without a document the height is 0.
    return doc ? float(doc->height()) * container_->zoom() : 0.f;
}

void HtmlDocument::paint(Renderer& renderer, const AffineTransform& transform, uint8_t opacity,
                         float scroll) {
    litehtml::document* doc = container_->document();
    if (!doc) return;
    const float zoom = container_->zoom();
    // The scroll comes in zoomed units: 300 at zoom 1.5 is 200 CSS pixels.
    const float cssScroll = scroll / zoom;
    // The target lives on the stack and litehtml only passes its address through to the draw
    // callbacks, so it has to last just until draw() returns.
    PaintTarget target{&renderer, transform * AffineTransform::scaling(zoom, zoom), opacity, cssScroll,
                       float(container_->viewHeight())};
    // int() drops the fraction of the scroll, and the extra row makes up for it: scrolled by 10.7,
    // a view 100 high ends at 110.7, and the clip covers 10 to 111.
    const litehtml::position clip(0, int(cssScroll), doc->width(), container_->viewHeight() + 1);
    doc->draw(reinterpret_cast<litehtml::uint_ptr>(&target), 0, 0, &clip);
}

namespace {

// The box is in zoomed units from the page's top, y down, with no scroll taken off. Its href is
// the element's own; a link around the element is not looked up.
HtmlDocument::Box boxOf(const litehtml::element::ptr& el, float zoom) {
    HtmlDocument::Box box;
    const litehtml::position p = el->get_placement();
    box.x = float(p.x) * zoom;
    box.y = float(p.y) * zoom;
    box.width = float(p.width) * zoom;
    box.height = float(p.height) * zoom;
    el->get_text(box.text);
    const char* href = el->get_attr("href");
    if (href) box.href = href;
    return box;
}

}  // namespace

std::vector<HtmlDocument::Box> HtmlDocument::select(const std::string& selector) const {
    std::vector<Box> boxes;
    litehtml::document* doc = container_->document();
    if (!doc || !doc->root()) return boxes;
    for (const auto& el : doc->root()->select_all(selector)) boxes.push_back(boxOf(el, container_->zoom()));
    return boxes;
}

std::string HtmlDocument::linkAt(float px, float py) const {
    litehtml::document* doc = container_->document();
    if (!doc || !doc->root()) return "";
    // The point is measured from the page's top in zoomed units, so a scrolled view has to add its
    // scroll first.
    const int x = int(px / container_->zoom()), y = int(py / container_->zoom());
    // Starts at the innermost element and climbs, so a point on bold text inside a link still
    // finds the link. An "a" without href is passed over. The href is returned as the page wrote
    // it, not resolved against the folder.
    for (litehtml::element::ptr el = doc->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        const char* tag = el->get_tagName();
        const char* href = el->get_attr("href");
        if (tag && std::string(tag) == "a" && href) return href;
    }
    return "";
}

}  // namespace engine
