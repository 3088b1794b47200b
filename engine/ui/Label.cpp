// Label: TrueType text rendered into a cached texture and drawn as a tinted quad.
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

// Keeps a string rasterized in a texture and draws that texture as one quad. Setters that change
// the bitmap store the new value and call render(), which rebuilds the texture and the content
// size; equal values return early to save that work. draw() only places the finished bitmap inside
// the content box by alignment and applies the node's colour and opacity. render() does nothing
// until initWithTTF has stored all the settings.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    return makeAutoreleased(new Label, [&](Label* l) {
        return l->initWithTTF(text, fontFile, fontSize, dimensions, hAlign, vAlign);
    });
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                        const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    text_ = text;
    fontFile_ = fontFile;
    fontSize_ = fontSize;
    dimensions_ = dimensions;
    hAlign_ = hAlign;
    vAlign_ = vAlign;
    initialised_ = true;
    render();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile == fontFile_) return;
    fontFile_ = fontFile;
    render();
}

void Label::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    render();
}

void Label::setDimensions(const Size& dimensions) {
    if (dimensions == dimensions_) return;
    dimensions_ = dimensions;
    render();
}

// An unwrapped single line gets a box exactly as wide as its bitmap, so alignment cannot move it
// and no new bitmap is needed.
void Label::setHorizontalAlignment(TextHAlignment align) {
    if (align == hAlign_) return;
    hAlign_ = align;
    // Wrapped lines are aligned inside the bitmap, so only wrapped text needs a new one.
    if (dimensions_.width > 0 || text_.find('\n') != std::string::npos) render();
}

// Alpha becomes the node's opacity. No render() is needed because draw() applies both as the tint.
void Label::setTextColor(const Color4B& color) {
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
}

void Label::render() {
    if (!initialised_) return;
    markRedraw();
    ++renders_;
    TextStyle style;
    style.fontFile = fontFile_;
    // The fraction is cut off and the result is at least 1: 12.8 becomes 12 and 0.5 becomes 1.
    style.fontSize = std::max(1, static_cast<int>(fontSize_));
    style.wrapWidth = dimensions_.width > 0 ? static_cast<int>(dimensions_.width) : 0;
    style.align = hAlign_;
    TextBitmap bitmap = rasterizeText(text_, style);
    bitmapWidth_ = bitmap.width;
    bitmapHeight_ = bitmap.height;
    if (bitmap.width > 0 && bitmap.height > 0) {
        // Pixels are replaced in place only while this label is the sole owner. Anyone else
        // holding the texture keeps the old image, and the label moves to a new one.
        if (texture_ && texture_->referenceCount() == 1) {
            texture_->updatePixels(bitmap.width, bitmap.height, std::move(bitmap.rgba));
        } else {
            texture_ = Texture::createWithPixels(bitmap.width, bitmap.height, std::move(bitmap.rgba));
        }
    } else {
        // Text without a bitmap must drop the old texture, or draw() would go on showing the
        // previous string.
        texture_.reset();
    }
    // Each axis is settled on its own: dimensions (200, 0) with a 150 x 40 bitmap give a 200 x 40
    // box.
    setContentSize(Size(dimensions_.width > 0 ? dimensions_.width : float(bitmapWidth_),
                        dimensions_.height > 0 ? dimensions_.height : float(bitmapHeight_)));
}

void Label::draw(Renderer& renderer, const DrawState& state) {
    if (!texture_ || state.opacity == 0) return;
    const Size box = getContentSize();
    // The visible part of the text: all of it, or what fits a fixed box.
    const float w = std::min(float(bitmapWidth_), box.width);
    const float h = std::min(float(bitmapHeight_), box.height);
    if (w <= 0 || h <= 0) return;
    // Offsets run from the box's lower left corner with y upwards. A 150 x 40 text in a 200 x 100
    // box gets x = 25 when centred and 50 when right-aligned, and y = 60 at the top.
    float x = 0;
    if (hAlign_ == TextHAlignment::Center) x = (box.width - w) / 2;
    if (hAlign_ == TextHAlignment::Right) x = box.width - w;
    float y = box.height - h;  // top
    if (vAlign_ == TextVAlignment::Center) y = (box.height - h) / 2;
    if (vAlign_ == TextVAlignment::Bottom) y = 0;
    // Centring can give half units, such as 12.5; rounding keeps the bitmap on whole units in the
    // label's own space, which helps it stay sharp.
    const AffineTransform at = state.transform * AffineTransform::translation(std::round(x), std::round(y));
    // Source rectangle and drawn size are equal, so text larger than the box is cut, not scaled.
    renderer.drawTexture(texture_.get(), Rect(0, 0, w, h), Size(w, h), at,
                         Color4B(state.color, state.opacity));
}

}  // namespace engine
