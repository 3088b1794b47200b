// LabelAtlas: one textured quad per character, cut from the character map.
#include "engine/ui/LabelAtlas.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

// Draws a string as a row of equal cells cut from one character-map texture. initWithCharMap loads
// the texture and stores the cell size before setString derives the content size from it. draw()
// then turns each byte of the text into a cell index relative to the first character and issues
// one quad for it.
LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int cellWidth,
                               int cellHeight, char firstChar) {
    return makeAutoreleased(new LabelAtlas, [&](LabelAtlas* l) {
        return l->initWithCharMap(text, charMapFile, cellWidth, cellHeight, firstChar);
    });
}

bool LabelAtlas::initWithCharMap(const std::string& text, const std::string& charMapFile, int cellWidth,
                                 int cellHeight, char firstChar) {
    // draw() divides by both cell sizes, so zero or negative ones are refused here.
    if (!Node::init() || cellWidth <= 0 || cellHeight <= 0) return false;
    texture_ = TextureCache::getInstance().addImage(charMapFile);
    if (!texture_) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    // Kept unsigned, like the text bytes in draw(), so codes above 127 do not turn negative.
    firstChar_ = static_cast<unsigned char>(firstChar);
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    text_ = text;
    // size() counts bytes, so a multi-byte UTF-8 character takes up one cell per byte.
    setContentSize(Size(float(cellWidth_) * float(text_.size()), float(cellHeight_)));
}

void LabelAtlas::draw(Renderer& renderer, const DrawState& state) {
    if (!texture_ || state.opacity == 0) return;
    // Integer division ignores a partial cell at the edge: a 100 pixel wide map with 16 pixel
    // cells has 6 columns.
    const int columns = texture_->getPixelsWide() / cellWidth_;
    const int rows = texture_->getPixelsHigh() / cellHeight_;
    const Color4B color(state.color, state.opacity);
    for (size_t i = 0; i < text_.size(); ++i) {
        const int code = static_cast<unsigned char>(text_[i]) - firstChar_;
        // A character the map does not hold leaves its cell empty.
        if (code < 0 || columns <= 0 || code >= columns * rows) continue;
        // Cells are numbered row by row: with 10 columns, code 23 is column 3 of row 2, both
        // counted from 0.
        const Rect cell(float((code % columns) * cellWidth_), float((code / columns) * cellHeight_),
                        float(cellWidth_), float(cellHeight_));
        const AffineTransform at = state.transform * AffineTransform::translation(float(i) * cellWidth_, 0);
        renderer.drawTexture(texture_.get(), cell, Size(float(cellWidth_), float(cellHeight_)), at, color);
    }
}

}  // namespace engine
