// Sprite: draws a rectangle of a texture, with tint, opacity and flips. Default anchor: centre.
#pragma once
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
public:
    // An empty sprite (no texture, draws nothing).
    static Sprite* create();
    // The image file through the texture cache; nullptr (logged) when it cannot be loaded.
    static Sprite* create(const std::string& fileName);
    static Sprite* create(const std::string& fileName, const Rect& rect);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    bool init() override;
    bool initWithTexture(Texture* texture, const Rect& rect);

    // Shows the whole new texture (content size follows).
    void setTexture(Texture* texture);
    // false when the file cannot be loaded (the sprite keeps what it showed).
    bool setTexture(const std::string& fileName);
    Texture* getTexture() const { return texture_.get(); }
    // A rectangle of the current texture (texture pixels, origin top-left); content size follows.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }
    void setSpriteFrame(SpriteFrame* frame);
    // A new frame of the current texture and rectangle.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool flipped) {
        if (flipped != flipX_) markRedraw();
        flipX_ = flipped;
    }
    void setFlippedY(bool flipped) {
        if (flipped != flipY_) markRedraw();
        flipY_ = flipped;
    }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    Sprite() = default;

private:
    RefPtr<Texture> texture_;
    Rect rect_;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
