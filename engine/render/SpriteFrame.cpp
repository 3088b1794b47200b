// SpriteFrame: texture + rectangle.
#include "engine/render/SpriteFrame.h"

#include "engine/render/TextureCache.h"

namespace engine {

// The rectangle is stored as given and is not compared with the texture's size. A null texture
// gives a null frame.
SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect) {
    if (!texture) return nullptr;
    auto* frame = new SpriteFrame;
    frame->texture_ = texture;
    frame->rect_ = rect;
    return autoreleased(frame);
}

// For a 64x32 image the rectangle is (0,0) with size 64x32, whole texture, as points equal pixels
// here.
SpriteFrame* SpriteFrame::create(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    return texture ? createWithTexture(texture, Rect(Vec2(), texture->getContentSize())) : nullptr;
}

SpriteFrame* SpriteFrame::create(const std::string& fileName, const Rect& rect) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

}  // namespace engine
