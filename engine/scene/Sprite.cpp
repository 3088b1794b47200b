// Sprite: texture rectangle drawing with tint, opacity and flips.
#include "engine/scene/Sprite.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

// Draws one rectangle of a texture as a node. The factories find a texture, from the cache or a
// frame, and pass it to initWithTexture; later changes of texture, frame or rectangle also end in
// setTextureRect, which keeps the rectangle and the content size in step. Node::visit then
// supplies the state that draw() hands to the renderer.
Sprite* Sprite::create() {
    return makeAutoreleased(new Sprite, [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    return texture ? createWithTexture(texture) : nullptr;
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rect) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    if (!texture) return nullptr;
    return createWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    if (!texture) return nullptr;
    return makeAutoreleased(new Sprite, [&](Sprite* s) { return s->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    return createWithTexture(frame->getTexture(), frame->getRect());
}

bool Sprite::init() { return initWithTexture(nullptr, Rect()); }

// A null texture is accepted and makes the empty sprite that init() asks for.
bool Sprite::initWithTexture(Texture* texture, const Rect& rect) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    texture_ = texture;
    setTextureRect(rect);
    return true;
}

void Sprite::setTexture(Texture* texture) {
    texture_ = texture;
    // Null clears the sprite: the rectangle and the content size both become empty.
    setTextureRect(texture ? Rect(Vec2(), texture->getContentSize()) : Rect());
}

bool Sprite::setTexture(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    // Checked before any member changes, so a failed load leaves the picture alone.
    if (!texture) return false;
    setTexture(texture);
    return true;
}

void Sprite::setTextureRect(const Rect& rect) {
    // A new texture or frame of the same size changes the picture, not the geometry.
    markRedraw();
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // A null frame is ignored, whereas a null texture in setTexture clears the sprite.
    if (!frame) return;
    texture_ = frame->getTexture();
    setTextureRect(frame->getRect());
}

SpriteFrame* Sprite::getSpriteFrame() const {
    return texture_ ? SpriteFrame::createWithTexture(texture_.get(), rect_) : nullptr;
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // Compares texture and rectangle, not frame pointers, because getSpriteFrame makes a new frame
    // on each call.
    return frame && frame->getTexture() == texture_.get() && frame->getRect() == rect_;
}

void Sprite::draw(Renderer& renderer, const DrawState& state) {
    if (!texture_ || state.opacity == 0 || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    // The source rectangle and the content size are passed separately, so a later setContentSize
    // leaves the chosen part of the texture unchanged.
    renderer.drawTexture(texture_.get(), rect_, getContentSize(), state.transform,
                         Color4B(state.color, state.opacity), flipX_, flipY_);
}

}  // namespace engine
