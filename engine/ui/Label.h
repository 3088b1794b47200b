// Label: TrueType text as a node. The text is rendered once (white) into a texture and drawn
// tinted, so colour and opacity changes cost nothing; text, font, size or dimensions re-render.
#pragma once
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/TextRaster.h"

namespace engine {

class Label : public Node {
public:
    // dimensions (0, 0): the label is as large as its text. A width wraps the text at that
    // width; a height fixes the box (text beyond it is cut), 0 lets it grow with the lines.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(0, 0),
                                TextHAlignment hAlign = TextHAlignment::Left,
                                TextVAlignment vAlign = TextVAlignment::Top);
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                     const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextHAlignment align);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlignment align) {
        if (align != vAlign_) markRedraw();
        vAlign_ = align;
    }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }
    // Colour and opacity in one call (the node's tint).
    void setTextColor(const Color4B& color);

    // Size of the rendered text alone (content size adds the fixed dimensions).
    Size getTextSize() const { return Size(float(bitmapWidth_), float(bitmapHeight_)); }
    Texture* getTexture() const { return texture_.get(); }
    // How many times the text was rendered (for tests of the cache).
    unsigned getRenderCount() const { return renders_; }

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    Label() = default;
    void render();

private:
    std::string text_;
    std::string fontFile_;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    RefPtr<Texture> texture_;
    int bitmapWidth_ = 0, bitmapHeight_ = 0;
    unsigned renders_ = 0;
    bool initialised_ = false;
};

}  // namespace engine
