// Renderer: the one draw path of every backend, over an SDL_Renderer owned by the backend.
// Textured triangles with per-vertex colour (SDL_RenderGeometry) in world coordinates
// (points, y up); the renderer flips to the target's y-down pixels.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Texture;

// One vertex in world coordinates; uv in 0..1 of the texture (ignored without a texture).
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 uv;
};

enum class BlendMode { Blend, None, Add, Mod };

class Renderer {
public:
    // `sdl` stays owned by the caller and must outlive this object. `viewHeight` is the target's
    // height in points (the visible height), used to flip y.
    Renderer(SDL_Renderer* sdl, float viewHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdl() const { return sdl_; }
    float viewHeight() const { return viewHeight_; }
    void setViewHeight(float h) { viewHeight_ = h; }

    void clear(const Color4B& color);

    // Draws `texRect` (texture pixels, origin top-left) of `texture` as the rectangle
    // (0,0)-(size) of a node's space, mapped by `transform`, tinted by `color` (alpha = opacity).
    void drawTexture(Texture* texture, const Rect& texRect, const Size& size,
                     const AffineTransform& transform, const Color4B& color, bool flipX = false,
                     bool flipY = false);
    // A solid rectangle of a node's space.
    void drawSolidRect(const Rect& rect, const AffineTransform& transform, const Color4B& color);
    // Raw triangles (`indices` may be empty: then every three vertices make one triangle).
    void drawTriangles(Texture* texture, const std::vector<Vertex>& vertices,
                       const std::vector<int>& indices = {});

    // Blend mode for the following draws (Blend unless changed).
    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode blendMode() const { return blend_; }

    // Clipping to a world rectangle; nested clips intersect. Pop restores the previous one.
    void pushClipRect(const Rect& worldRect);
    void popClipRect();

    // Masking (works on every SDL renderer): draws between beginMask() and beginMaskedContent()
    // make the mask (its alpha is the shape), draws until endMask() are the picture; endMask()
    // puts the picture, cut to the mask's alpha, onto the previous target.
    void beginMask();
    void beginMaskedContent();
    void endMask();

    // Reads the current target as RGBA rows (top to bottom). False on failure.
    bool readPixels(int& width, int& height, std::vector<uint8_t>& rgba) const;
    // Writes the current target as PNG. False on failure.
    bool savePng(const std::string& path) const;

    // The renderer's GPU copy of a texture (made or refreshed on demand).
    SDL_Texture* gpuTexture(Texture* texture);
    // Forgets the GPU copies of a texture that is going away (called by ~Texture).
    static void textureDestroyed(const Texture* texture);

private:
    struct GpuCopy {
        SDL_Texture* texture = nullptr;
        unsigned version = 0;
    };
    struct MaskLayer {
        SDL_Texture* target = nullptr;
        SDL_Texture* previous = nullptr;
    };
    void applyClip();
    void forget(const Texture* texture);
    // drawTexture's path for unrotated quads; false when the rectangle needs the triangles.
    bool copyAxisAligned(Texture* texture, const Rect& texRect, const Vec2& bottomLeft, const Vec2& topRight,
                         const Color4B& color, bool flipX, bool flipY);

    SDL_Renderer* sdl_;
    float viewHeight_;
    BlendMode blend_ = BlendMode::Blend;
    std::map<const Texture*, GpuCopy> copies_;
    std::vector<Rect> clips_;
    std::vector<MaskLayer> masks_;
};

}  // namespace engine
