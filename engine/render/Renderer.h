// Renderer: the one draw path of every backend, over an SDL_Renderer owned by the backend.
// Textured triangles with per-vertex colour (SDL_RenderGeometry) in world coordinates
// (points, y up); the renderer flips to the target's y-down pixels.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/render/Damage.h"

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

// What a renderer has sent to SDL since it was made: draw calls and texture uploads.
struct RenderCounters {
    unsigned long long draws = 0;
    unsigned long long uploads = 0;
    unsigned long long uploadBytes = 0;
};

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

    const RenderCounters& counters() const { return counters_; }

    // Retained frames, for a target that keeps its pixels from one frame to the next (an
    // offscreen frame): the draws between beginFrame() and endFrame() are kept, and endFrame()
    // draws them only where they differ from the previous frame's, so a frame in which a small
    // part moved costs that part. Off (the default), every draw goes to SDL at once.
    void setRetained(bool on);
    bool isRetained() const { return retained_; }
    void beginFrame();
    // Draws the frame. False when no pixel of the target changed (retained frames only).
    bool endFrame();
    // The target lost its pixels (a new or reset target): the next retained frame draws all.
    void invalidate() { wholeNext_ = true; }
    // The rectangles (world points) the last retained frame drew again; the whole view when it
    // drew all.
    const std::vector<Rect>& lastDamage() const { return lastDamage_; }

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
    // One call of a retained frame, with the state it was made in.
    struct Recorded {
        enum class Kind : uint8_t {
            Clear,
            Texture,
            Triangles,
            PushClip,
            PopClip,
            BeginMask,
            BeginMaskedContent,
            EndMask
        };
        Kind kind = Kind::Clear;
        BlendMode blend = BlendMode::Blend;
        RefPtr<Texture> texture;
        Rect rect;  // the texture rectangle, or the clip
        Size size;
        AffineTransform transform;
        Color4B color;
        bool flipX = false, flipY = false;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
    };
    void clearNow(const Color4B& color);
    void drawTextureNow(Texture* texture, const Rect& texRect, const Size& size,
                        const AffineTransform& transform, const Color4B& color, bool flipX, bool flipY);
    void drawTrianglesNow(Texture* texture, const std::vector<Vertex>& vertices,
                          const std::vector<int>& indices);
    void pushClipNow(const Rect& worldRect);
    void beginMaskNow();
    void beginMaskedContentNow();
    void endMaskNow();
    // The recorded frame as draw units (a mask with its contents is one), for comparing frames.
    std::vector<DrawUnit> unitsOf(const std::vector<Recorded>& frame, const Rect& target) const;
    Rect boundsOf(const Recorded& r) const;
    // Plays the recorded frame; inside `damage` only, unless it is null (the whole target).
    void replay(const Rect* damage);
    void applyClip();
    int opaqueBlend(const Texture* texture, uint8_t alpha) const;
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
    RenderCounters counters_;
    bool retained_ = false, recording_ = false, wholeNext_ = true;
    size_t recordedMasks_ = 0;  // masks begun and not ended while recording
    size_t clipFloor_ = 0;      // clips a draw may not pop (the damage while a frame replays)
    std::vector<Recorded> frame_;
    std::vector<DrawUnit> previousUnits_;
    float previousViewHeight_ = -1;
    int previousWidth_ = -1, previousHeight_ = -1;
    std::vector<Rect> lastDamage_;
};

}  // namespace engine
