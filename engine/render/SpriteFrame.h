// SpriteFrame: a texture and a rectangle of it (texture pixels, origin top-left).
#pragma once
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect);
    // The whole image file (through the texture cache); nullptr when it cannot be loaded.
    static SpriteFrame* create(const std::string& fileName);
    static SpriteFrame* create(const std::string& fileName, const Rect& rect);

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    Size getOriginalSize() const { return rect_.size; }

protected:
    SpriteFrame() = default;

private:
    RefPtr<Texture> texture_;
    Rect rect_;
};

}  // namespace engine
