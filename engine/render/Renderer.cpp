// Renderer: world-space triangles onto an SDL_Renderer (SDL_RenderGeometry), GPU texture copies,
// clip rectangles, masks and read-back.
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/SurfacePixels.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Draws world-space triangles, textures, clips and masks through SDL, either at once or as a
// recorded frame. Between beginFrame and endFrame in retained mode the public calls append to a
// list; otherwise they go straight to the functions ending in Now. At endFrame the list becomes
// draw units, which are compared with the previous frame's, and the list is replayed under each
// damaged rectangle. Both paths share the clip stack, the mask stack, the blend mode and the GPU
// copies. This registry lets a destroyed texture be dropped from the renderers that hold a copy.
std::vector<Renderer*>& liveRenderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

// Blend leaves the switch and shares the final return, which also covers a value outside the
// enumeration.
SDL_BlendMode toSdl(BlendMode mode) {
    switch (mode) {
        case BlendMode::None:
            return SDL_BLENDMODE_NONE;
        case BlendMode::Add:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Mod:
            return SDL_BLENDMODE_MOD;
        case BlendMode::Blend:
            break;
    }
    return SDL_BLENDMODE_BLEND;
}

}  // namespace

// Blending an opaque picture at full opacity gives the picture itself; without blending the
// destination is never read, which a software rasteriser does at a fraction of the cost.
int Renderer::opaqueBlend(const Texture* texture, uint8_t alpha) const {
    // Add and Mod need the destination even for an opaque picture, so they keep their mode. So
    // does an untextured draw, since the test asks for a texture.
    if (blend_ == BlendMode::Blend && alpha == 255 && texture && texture->isOpaque())
        return SDL_BLENDMODE_NONE;
    return toSdl(blend_);
}

// The SDL renderer is borrowed: the destructor frees the textures made from it but not the
// renderer itself. It must outlive this object, as SDL frees a renderer's textures along with it
// and they would then be destroyed twice.
Renderer::Renderer(SDL_Renderer* sdl, float viewHeight) : sdl_(sdl), viewHeight_(viewHeight) {
    liveRenderers().push_back(this);
}

Renderer::~Renderer() {
    auto& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Frees the GPU copies and the targets of masks that were begun but not ended.
    for (auto& [texture, copy] : copies_) SDL_DestroyTexture(copy.texture);
    for (auto& mask : masks_) SDL_DestroyTexture(mask.target);
}

// Copies are keyed by the texture's address. An entry left behind could be matched by a new
// texture allocated at the same address, so this has to run as the old one goes away.
void Renderer::textureDestroyed(const Texture* texture) {
    for (Renderer* r : liveRenderers()) r->forget(texture);
}

void Renderer::forget(const Texture* texture) {
    auto it = copies_.find(texture);
    if (it == copies_.end()) return;
    SDL_DestroyTexture(it->second.texture);
    copies_.erase(it);
}

// Gives the GPU copy of a texture, creating or uploading it on demand. Null means there is nothing
// to draw with: no texture, an empty one, or a copy that SDL could not create.
SDL_Texture* Renderer::gpuTexture(Texture* texture) {
    if (!texture || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) return nullptr;
    // Inserts an empty entry on first use; the reference stays good until the erase further down.
    GpuCopy& copy = copies_[texture];
    // An unchanged version means the pixels are already uploaded, so repeated draws of one texture
    // cost a single upload.
    if (copy.texture && copy.version == texture->getVersion()) return copy.texture;
    if (copy.texture) {
        int w = 0, h = 0;
        SDL_QueryTexture(copy.texture, nullptr, nullptr, &w, &h);
        // An SDL texture has a fixed size, so a resized picture needs a new one; with the same
        // size the existing one is overwritten.
        if (w != texture->getPixelsWide() || h != texture->getPixelsHigh()) {
            SDL_DestroyTexture(copy.texture);
            copy.texture = nullptr;
        }
    }
    if (!copy.texture) {
        copy.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                         texture->getPixelsWide(), texture->getPixelsHigh());
        if (!copy.texture) {
            log("Renderer: cannot create a %dx%d texture: %s", texture->getPixelsWide(),
                texture->getPixelsHigh(), SDL_GetError());
            // Removes the empty entry so that the next draw tries again. The reference to it is
            // dead from here on.
            copies_.erase(texture);
            return nullptr;
        }
        SDL_SetTextureScaleMode(copy.texture, SDL_ScaleModeLinear);
    }
    // The pitch is four bytes a pixel with no padding between rows: a picture 100 pixels wide has
    // rows of 400 bytes.
    SDL_UpdateTexture(copy.texture, nullptr, texture->getPixels().data(), texture->getPixelsWide() * 4);
    ++counters_.uploads;
    counters_.uploadBytes += texture->getPixels().size();
    // Recorded after the upload, so the next call with the same version returns early.
    copy.version = texture->getVersion();
    return copy.texture;
}

// While recording, the colour is stored and the target stays untouched until endFrame.
void Renderer::clear(const Color4B& color) {
    if (recording_) {
        Recorded r;
        r.kind = Recorded::Kind::Clear;
        r.color = color;
        frame_.push_back(std::move(r));
        return;
    }
    clearNow(color);
}

void Renderer::clearNow(const Color4B& color) {
    SDL_SetRenderDrawColor(sdl_, color.r, color.g, color.b, color.a);
    SDL_RenderClear(sdl_);
}

void Renderer::drawTriangles(Texture* texture, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices) {
    // Leaves before recording, so an empty draw never becomes a unit in the frame comparison.
    if (vertices.empty()) return;
    if (recording_) {
        Recorded r;
        r.kind = Recorded::Kind::Triangles;
        // The blend mode is captured now, because replay runs after later calls may have changed
        // it.
        r.blend = blend_;
        r.texture = texture;
        r.vertices = vertices;
        r.indices = indices;
        frame_.push_back(std::move(r));
        return;
    }
    drawTrianglesNow(texture, vertices, indices);
}

void Renderer::drawTrianglesNow(Texture* texture, const std::vector<Vertex>& vertices,
                                const std::vector<int>& indices) {
    SDL_Texture* gpu = texture ? gpuTexture(texture) : nullptr;
    // A texture without a GPU copy skips the draw; going on would paint the shape in plain vertex
    // colours.
    if (texture && !gpu) return;
    std::vector<SDL_Vertex> out(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        // World y grows upwards and SDL's grows downwards: with a view height of 480, y = 100
        // becomes 380.
        out[i].position = SDL_FPoint{v.position.x, viewHeight_ - v.position.y};
        out[i].color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
        out[i].tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
    }
    uint8_t alpha = 255;
    // The lowest vertex alpha decides for the whole draw, since one translucent corner makes the
    // interpolated pixels near it translucent too.
    for (const Vertex& v : vertices) alpha = std::min(alpha, v.color.a);
    const SDL_BlendMode blend = SDL_BlendMode(opaqueBlend(texture, alpha));
    if (gpu) {
        SDL_SetTextureBlendMode(gpu, blend);
        // The vertices carry the colour; a modulation left by an axis-aligned copy must not add to it.
        SDL_SetTextureColorMod(gpu, 255, 255, 255);
        SDL_SetTextureAlphaMod(gpu, 255);
    }
    // SDL takes the texture's blend mode for textured geometry and the renderer's for untextured,
    // so both are set.
    SDL_SetRenderDrawBlendMode(sdl_, blend);
    ++counters_.draws;
    // Without indices SDL takes the vertices in order, three to a triangle.
    SDL_RenderGeometry(sdl_, gpu, out.data(), int(out.size()), indices.empty() ? nullptr : indices.data(),
                       int(indices.size()));
}

void Renderer::drawTexture(Texture* texture, const Rect& texRect, const Size& size,
                           const AffineTransform& transform, const Color4B& color, bool flipX, bool flipY) {
    // Checked here because drawTextureNow divides by the texture's size.
    if (!texture || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) return;
    if (recording_) {
        Recorded r;
        r.kind = Recorded::Kind::Texture;
        r.blend = blend_;
        r.texture = texture;
        r.rect = texRect;
        r.size = size;
        r.transform = transform;
        r.color = color;
        r.flipX = flipX;
        r.flipY = flipY;
        frame_.push_back(std::move(r));
        return;
    }
    drawTextureNow(texture, texRect, size, transform, color, flipX, flipY);
}

void Renderer::drawTextureNow(Texture* texture, const Rect& texRect, const Size& size,
                              const AffineTransform& transform, const Color4B& color, bool flipX,
                              bool flipY) {
    const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    // The rectangle is in texels, and dividing gives 0 to 1 coordinates: x 16 and width 32 in a
    // 64-texel texture give 0.25 and 0.75.
    float u0 = texRect.getMinX() / tw, u1 = texRect.getMaxX() / tw;
    // Texture rows run downwards, so the smallest y is the top of the picture and goes to the
    // upper corners of the quad.
    float vTop = texRect.getMinY() / th, vBottom = texRect.getMaxY() / th;
    // Swapping the coordinates mirrors the picture and leaves the quad where it is. The
    // axis-aligned copy ignores these values and takes the flip flags instead.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(vTop, vBottom);
    std::vector<Vertex> quad = {
        {transform.apply(Vec2(0, 0)), color, Vec2(u0, vBottom)},
        {transform.apply(Vec2(size.width, 0)), color, Vec2(u1, vBottom)},
        {transform.apply(Vec2(size.width, size.height)), color, Vec2(u1, vTop)},
        {transform.apply(Vec2(0, size.height)), color, Vec2(u0, vTop)},
    };
    // With b and c zero the transform only scales and moves, so two opposite corners describe the
    // whole quad.
    if (transform.b == 0 && transform.c == 0) {
        if (copyAxisAligned(texture, texRect, quad[0].position, quad[2].position, color, flipX, flipY))
            return;
        drawTrianglesNow(texture, quad, {0, 1, 2, 0, 2, 3});
        return;
    }
    // SDL 2.26's software renderer blits two triangles that form an axis-aligned rectangle
    // as a plain copy and loses a 90-degree turn of the texture. Four triangles around the
    // centre never take that path.
    quad.push_back({transform.apply(Vec2(size.width / 2, size.height / 2)), color,
                    Vec2((u0 + u1) / 2, (vTop + vBottom) / 2)});
    drawTrianglesNow(texture, quad, {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4});
}

// SDL 2.26's software renderer maps the texture of a large scaled two-triangle quad wrongly
// (one triangle shows shifted texels: a seam along the diagonal of a stretched background). An
// unrotated quad is a scaled copy, which every renderer draws exactly.
bool Renderer::copyAxisAligned(Texture* texture, const Rect& texRect, const Vec2& bottomLeft,
                               const Vec2& topRight, const Color4B& color, bool flipX, bool flipY) {
    const Rect whole(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
    // The conversion to int drops fractions, and the comparison below finds out whether there were
    // any: x = 0.5 becomes 0, differs, and the triangles are used.
    const SDL_Rect source{int(texRect.getMinX()), int(texRect.getMinY()), int(texRect.size.width),
                          int(texRect.size.height)};
    // Only whole texels inside the texture; anything else keeps the triangle path.
    if (float(source.x) != texRect.getMinX() || float(source.y) != texRect.getMinY() ||
        float(source.w) != texRect.size.width || float(source.h) != texRect.size.height || source.w <= 0 ||
        source.h <= 0 || texRect.getMinX() < 0 || texRect.getMinY() < 0 ||
        texRect.getMaxX() > whole.getMaxX() || texRect.getMaxY() > whole.getMaxY())
        return false;
    // True from here on means the draw is dealt with, even when nothing was painted; false, above,
    // asks the caller to draw triangles.
    SDL_Texture* gpu = gpuTexture(texture);
    if (!gpu) return true;  // logged; nothing can be drawn
    // A negative scale mirrors the quad: that is a flip of the copy.
    if (topRight.x < bottomLeft.x) flipX = !flipX;
    // Toggling rather than setting lets a requested flip and a negative scale cancel out. For x, a
    // width of 10 scaled by -1 and moved to 50 runs from 50 to 40: the copy lands at 40, mirrored.
    if (topRight.y < bottomLeft.y) flipY = !flipY;
    const float left = std::min(bottomLeft.x, topRight.x), right = std::max(bottomLeft.x, topRight.x);
    const float bottom = std::min(bottomLeft.y, topRight.y), top = std::max(bottomLeft.y, topRight.y);
    // SDL places a rectangle by its upper edge: with a view height of 480, world y from 100 to 150
    // gives y = 330 and height 50.
    const SDL_FRect target{left, viewHeight_ - top, right - left, top - bottom};
    // A quad scaled to nothing counts as drawn, so it does not fall back to triangles.
    if (target.w <= 0 || target.h <= 0) return true;
    const SDL_BlendMode blend = SDL_BlendMode(opaqueBlend(texture, color.a));
    SDL_SetTextureBlendMode(gpu, blend);
    // A copy has no vertices to carry the colour, so it goes into the texture's modulation. That
    // stays set on the shared GPU copy, hence the reset in drawTrianglesNow.
    SDL_SetTextureColorMod(gpu, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(gpu, color.a);
    SDL_SetRenderDrawBlendMode(sdl_, blend);
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    ++counters_.draws;
    if (flip == 0) {
        SDL_RenderCopyF(sdl_, gpu, &source, &target);
    } else {
        SDL_RenderCopyExF(sdl_, gpu, &source, &target, 0, nullptr, SDL_RendererFlip(flip));
    }
    return true;
}

// Goes through drawTriangles, so it is recorded or drawn by the same rule as other triangles. The
// corners run round the rectangle and the two triangles share the diagonal from 0 to 2.
void Renderer::drawSolidRect(const Rect& rect, const AffineTransform& transform, const Color4B& color) {
    const std::vector<Vertex> quad = {
        {transform.apply(Vec2(rect.getMinX(), rect.getMinY())), color, {}},
        {transform.apply(Vec2(rect.getMaxX(), rect.getMinY())), color, {}},
        {transform.apply(Vec2(rect.getMaxX(), rect.getMaxY())), color, {}},
        {transform.apply(Vec2(rect.getMinX(), rect.getMaxY())), color, {}},
    };
    drawTriangles(nullptr, quad, {0, 1, 2, 0, 2, 3});
}

// -- Clipping -------------------------------------------------------------------------------------

void Renderer::pushClipRect(const Rect& worldRect) {
    // The rectangle is recorded as given; nesting is worked out in unitsOf and again during
    // replay.
    if (recording_) {
        Recorded r;
        r.kind = Recorded::Kind::PushClip;
        r.rect = worldRect;
        frame_.push_back(std::move(r));
        return;
    }
    pushClipNow(worldRect);
}

void Renderer::pushClipNow(const Rect& worldRect) {
    Rect r = worldRect;
    // Each entry is already cut to the ones below it, so the top alone is the effective clip and a
    // pop restores the outer one.
    if (!clips_.empty()) {
        const Rect& outer = clips_.back();
        const float minX = std::max(r.getMinX(), outer.getMinX()),
                    maxX = std::min(r.getMaxX(), outer.getMaxX());
        const float minY = std::max(r.getMinY(), outer.getMinY()),
                    maxY = std::min(r.getMaxY(), outer.getMaxY());
        // Disjoint rectangles give a negative extent, held at zero: an outer clip ending at x =
        // 100 and an inner one starting at 120 leave width 0, which applyClip turns into a clip
        // that hides everything.
        r = Rect(minX, minY, std::max(0.f, maxX - minX), std::max(0.f, maxY - minY));
    }
    clips_.push_back(r);
    applyClip();
}

void Renderer::popClipRect() {
    if (recording_) {
        Recorded r;
        r.kind = Recorded::Kind::PopClip;
        frame_.push_back(std::move(r));
        return;
    }
    // A retained frame's damage is the bottom clip while it replays: never popped by a draw.
    if (clips_.size() > clipFloor_) clips_.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    // An empty stack means no clipping, unlike an empty rectangle on the stack, which hides
    // everything.
    if (clips_.empty()) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        return;
    }
    const Rect& r = clips_.back();
    const int x0 = int(std::floor(r.getMinX())), x1 = int(std::ceil(r.getMaxX()));
    // Rounding outwards keeps partly covered pixels: with a view height of 480, y from 10.5 to
    // 20.5 gives rows 459 to 470, 11 pixels high.
    const int top = int(std::floor(viewHeight_ - r.getMaxY())),
              bottom = int(std::ceil(viewHeight_ - r.getMinY()));
    // An empty SDL clip rectangle means "no clipping": keep a 1-pixel one off screen instead.
    SDL_Rect clip{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    if (clip.w == 0 || clip.h == 0) clip = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl_, &clip);
}

// -- Masks ---------------------------------------------------------------------------------------------

void Renderer::beginMask() {
    if (!recording_) return beginMaskNow();
    Recorded r;
    r.kind = Recorded::Kind::BeginMask;
    frame_.push_back(std::move(r));
    // Counts open masks while recording, when masks_ is not yet filled, so that endMask can tell
    // whether an outer mask remains.
    ++recordedMasks_;
    blend_ = BlendMode::None;  // as beginMaskNow() will set it when the frame plays
}

void Renderer::beginMaskedContent() {
    if (!recording_) return beginMaskedContentNow();
    Recorded r;
    r.kind = Recorded::Kind::BeginMaskedContent;
    frame_.push_back(std::move(r));
    // Later draws store this mode, so it must follow what the immediate path would set.
    blend_ = BlendMode::Mod;
}

void Renderer::endMask() {
    if (!recording_) return endMaskNow();
    Recorded r;
    r.kind = Recorded::Kind::EndMask;
    frame_.push_back(std::move(r));
    if (recordedMasks_ > 0) --recordedMasks_;
    // Ending an inner mask goes back to the outer one's content mode: after two begins and one end
    // the count is 1 and the mode is Mod.
    blend_ = recordedMasks_ > 0 ? BlendMode::Mod : BlendMode::Blend;
}

void Renderer::beginMaskNow() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    MaskLayer layer;
    // Remembered so that nested masks return to the enclosing layer rather than to the screen.
    layer.previous = SDL_GetRenderTarget(sdl_);
    layer.target = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!layer.target) log("Renderer: cannot create a mask target: %s", SDL_GetError());
    // Pushed even when the target could not be created, so that the matching endMaskNow pops this
    // layer and not an outer one.
    masks_.push_back(layer);
    if (!layer.target) return;
    SDL_SetTextureBlendMode(layer.target, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(sdl_, layer.target);
    // The clip does not carry over to a new render target, so it is set again after the switch.
    applyClip();
    // Starts fully transparent: where the mask draws nothing, the layer adds nothing when it is
    // copied back.
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    SDL_RenderClear(sdl_);
    // The mask's own shape is written as it is, alpha included; the content is then multiplied
    // into it by Mod.
    blend_ = BlendMode::None;
}

void Renderer::beginMaskedContentNow() {
    if (!masks_.empty() && masks_.back().target) blend_ = BlendMode::Mod;
}

void Renderer::endMaskNow() {
    if (masks_.empty()) return;
    MaskLayer layer = masks_.back();
    // Popped first, so that the next line looks at the enclosing mask.
    masks_.pop_back();
    blend_ = masks_.empty() || !masks_.back().target ? BlendMode::Blend : BlendMode::Mod;
    if (!layer.target) return;
    SDL_SetRenderTarget(sdl_, layer.previous);
    // The previous target needs the current clip again, as pushes and pops inside the mask were
    // applied to the layer. The copy below is cut by it.
    applyClip();
    SDL_RenderCopy(sdl_, layer.target, nullptr, nullptr);
    SDL_DestroyTexture(layer.target);
}

// -- Retained frames ---------------------------------------------------------------------------------

namespace {

// FNV-1a over the values that decide a draw's pixels.
struct KeyHash {
    uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        // The result depends on the order of the bytes, so the same values added in another order
        // give another key. Unsigned multiplication wraps, which the hash relies on.
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    // Hashes the bits, so 0 and -0 differ; that costs a needless redraw at worst. Callers cast
    // integers to uint64_t because a plain int would be ambiguous between this overload and the
    // next.
    void add(float f) { bytes(&f, sizeof f); }
    void add(uint64_t v) { bytes(&v, sizeof v); }
    void add(const Vec2& v) {
        add(v.x);
        add(v.y);
    }
    void add(const Color4B& c) {
        const unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
        bytes(rgba, 4);
    }
    void add(const Rect& r) {
        add(r.origin);
        add(r.size.width);
        add(r.size.height);
    }
};

Rect intersect(const Rect& a, const Rect& b) {
    const float minX = std::max(a.getMinX(), b.getMinX()), maxX = std::min(a.getMaxX(), b.getMaxX());
    const float minY = std::max(a.getMinY(), b.getMinY()), maxY = std::min(a.getMaxY(), b.getMaxY());
    // Written as a negation so that a NaN edge also gives the empty rectangle. Rectangles that
    // just touch count as not overlapping.
    if (!(maxX > minX) || !(maxY > minY)) return Rect();
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect unite(const Rect& a, const Rect& b) {
    // An empty rectangle is left out, not united: otherwise an empty one at the origin would
    // stretch a box at (50, 50) back to (0, 0).
    if (!(a.size.width > 0 && a.size.height > 0)) return b;
    if (!(b.size.width > 0 && b.size.height > 0)) return a;
    const float minX = std::min(a.getMinX(), b.getMinX()), minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX()), maxY = std::max(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The box of some points, one point wider on every side: a filtered texel or a pixel whose
// centre the rasteriser rounds to never lands outside it.
template <class Points>
Rect boxAround(const Points& points) {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const Vec2& p : points) {
        // A point that is not finite has no usable box, so a huge one stands in and the draw
        // counts as touching everything.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Rect(-1e7f, -1e7f, 2e7f, 2e7f);
        minX = first ? p.x : std::min(minX, p.x);
        maxX = first ? p.x : std::max(maxX, p.x);
        minY = first ? p.y : std::min(minY, p.y);
        maxY = first ? p.y : std::max(maxY, p.y);
        first = false;
    }
    if (first) return Rect();
    // Points with x from 10 to 20 give a box from 9 to 21, so the width grows by 2.
    return Rect(minX - 1, minY - 1, maxX - minX + 2, maxY - minY + 2);
}

}  // namespace

void Renderer::setRetained(bool on) {
    retained_ = on;
    // Forces a full replay, as there is no earlier list to compare with. Calling this again also
    // serves when the target's old contents can no longer be relied on.
    wholeNext_ = true;
    previousUnits_.clear();
}

void Renderer::beginFrame() {
    frame_.clear();
    recordedMasks_ = 0;
    // Retained mode is read here, so a change made during a frame takes effect at the next
    // beginFrame.
    recording_ = retained_;
}

// Where a recorded draw can put pixels, before clipping.
Rect Renderer::boundsOf(const Recorded& r) const {
    if (r.kind == Recorded::Kind::Texture) {
        // All four corners are needed, since a rotation can make any of them the outermost.
        const Vec2 corners[4] = {r.transform.apply(Vec2(0, 0)), r.transform.apply(Vec2(r.size.width, 0)),
                                 r.transform.apply(Vec2(r.size.width, r.size.height)),
                                 r.transform.apply(Vec2(0, r.size.height))};
        return boxAround(corners);
    }
    if (r.kind == Recorded::Kind::Triangles) {
        std::vector<Vec2> points;
        points.reserve(r.vertices.size());
        for (const Vertex& v : r.vertices) points.push_back(v.position);
        return boxAround(points);
    }
    return Rect();
}

// Turns the recorded commands into units for damageBetween. Clip commands make no unit of their
// own; their effect enters the key and the bounds of the draws made under them.
std::vector<DrawUnit> Renderer::unitsOf(const std::vector<Recorded>& frame, const Rect& target) const {
    std::vector<DrawUnit> units;
    std::vector<Rect> clips;
    DrawUnit mask;  // a mask and everything drawn in it count as one unit
    int maskDepth = 0;
    for (const Recorded& r : frame) {
        KeyHash key;
        key.add(uint64_t(r.kind));
        switch (r.kind) {
            case Recorded::Kind::PushClip:
                clips.push_back(clips.empty() ? r.rect : intersect(r.rect, clips.back()));
                continue;
            case Recorded::Kind::PopClip:
                if (!clips.empty()) clips.pop_back();
                continue;
            case Recorded::Kind::BeginMask:
            case Recorded::Kind::BeginMaskedContent:
            case Recorded::Kind::EndMask: {
                // Nested masks fold into the outermost: begin, begin, end, end takes the depth
                // through 1, 2, 1, 0 and yields one unit.
                if (r.kind == Recorded::Kind::BeginMask && maskDepth++ == 0) mask = DrawUnit{};
                if (maskDepth == 0) continue;  // an end without a beginning draws nothing
                // Multiplying before adding makes the order of the commands count, so swapping two
                // draws inside a mask changes its key.
                mask.key = mask.key * 31 + key.value;
                if (r.kind == Recorded::Kind::EndMask && --maskDepth == 0) units.push_back(mask);
                continue;
            }
            case Recorded::Kind::Clear:
                key.add(r.color);
                break;
            case Recorded::Kind::Texture:
            case Recorded::Kind::Triangles:
                key.add(uint64_t(r.blend));
                key.add(uint64_t(r.texture ? r.texture->getContentId() : 0));
                if (r.texture) {
                    // The size matters besides the content, because texture coordinates are worked
                    // out from it.
                    key.add(uint64_t(r.texture->getPixelsWide()));
                    key.add(uint64_t(r.texture->getPixelsHigh()));
                }
                key.add(r.rect);
                key.add(r.size.width);
                key.add(r.size.height);
                for (float f : {r.transform.a, r.transform.b, r.transform.c, r.transform.d, r.transform.tx,
                                r.transform.ty})
                    key.add(f);
                key.add(r.color);
                key.add(uint64_t(r.flipX) * 2 + uint64_t(r.flipY));
                // The count goes in ahead of the elements, so the end of one list cannot pass for
                // the start of the next.
                key.add(uint64_t(r.vertices.size()));
                for (const Vertex& v : r.vertices) {
                    key.add(v.position);
                    key.add(v.color);
                    key.add(v.uv);
                }
                key.add(uint64_t(r.indices.size()));
                if (!r.indices.empty()) key.bytes(r.indices.data(), r.indices.size() * sizeof(int));
                break;
        }
        // A clear ignores the clip; a draw keeps inside it, and a changed clip changes its pixels.
        DrawUnit unit;
        if (r.kind == Recorded::Kind::Clear) {
            unit.bounds = target;
        } else {
            // The top clip already holds the intersection of the stack, so hashing it and the
            // depth is enough. The same clip reached at another depth changes the key, which
            // merely costs a redraw.
            key.add(uint64_t(clips.size()));
            if (!clips.empty()) key.add(clips.back());
            unit.bounds = clips.empty() ? boundsOf(r) : intersect(boundsOf(r), clips.back());
        }
        unit.key = key.value;
        if (maskDepth > 0) {
            mask.key = mask.key * 31 + unit.key;
            // Content inside the mask widens the one unit, so a change anywhere in it redraws the
            // whole masked area.
            mask.bounds = unite(mask.bounds, unit.bounds);
        } else {
            units.push_back(unit);
        }
    }
    if (maskDepth > 0) units.push_back(mask);  // a mask never ended still drew
    return units;
}

// Plays the recorded frame, whole when the pointer is null, otherwise confined to one damaged
// rectangle. Recording must be off by now, since popClipRect would otherwise append to the list
// being walked.
void Renderer::replay(const Rect* damage) {
    if (damage) {
        // With the damage at the bottom of the stack, clips pushed by the frame are intersected
        // with it and cannot reach outside.
        clips_.assign(1, *damage);
        clipFloor_ = 1;
        applyClip();
    }
    for (const Recorded& r : frame_) {
        // Draws use the mode stored with them; the mask steps below may then set their own.
        blend_ = r.blend;
        switch (r.kind) {
            case Recorded::Kind::Clear:
                if (!damage) {
                    clearNow(r.color);
                    break;
                }
                {
                    // SDL_RenderClear ignores the clip: fill the damage instead, whatever clip is on.
                    std::vector<Rect> clips;
                    // The frame's clips are set aside so that the damage alone limits the fill,
                    // then swapped back for the draws that follow.
                    clips.swap(clips_);
                    clips_.assign(1, *damage);
                    applyClip();
                    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(sdl_, r.color.r, r.color.g, r.color.b, r.color.a);
                    // A null rectangle fills the whole target, which the clip cuts down to the
                    // damage.
                    SDL_RenderFillRect(sdl_, nullptr);
                    clips_.swap(clips);
                    applyClip();
                }
                break;
            case Recorded::Kind::Texture:
                // Skips draws that cannot reach the damage. The bounds have a one-point margin, so
                // a draw that only filters across the edge is kept.
                if (damage && !boundsOf(r).intersectsRect(*damage)) break;
                drawTextureNow(r.texture.get(), r.rect, r.size, r.transform, r.color, r.flipX, r.flipY);
                break;
            case Recorded::Kind::Triangles:
                if (damage && !boundsOf(r).intersectsRect(*damage)) break;
                drawTrianglesNow(r.texture.get(), r.vertices, r.indices);
                break;
            case Recorded::Kind::PushClip:
                pushClipNow(r.rect);
                break;
            case Recorded::Kind::PopClip:
                popClipRect();
                break;
            case Recorded::Kind::BeginMask:
                beginMaskNow();
                break;
            case Recorded::Kind::BeginMaskedContent:
                beginMaskedContentNow();
                break;
            case Recorded::Kind::EndMask:
                endMaskNow();
                break;
        }
    }
    // Whatever the frame left open closes with it.
    while (!masks_.empty()) endMaskNow();
    // Drops the damage and the floor that protected it, so that the next replay or immediate draw
    // starts unclipped.
    clips_.clear();
    clipFloor_ = 0;
    applyClip();
    blend_ = BlendMode::Blend;
}

// Compares the recorded frame with the last one and draws the difference. Pixels outside the
// damage are left from the previous frame, so the target must keep its contents in between.
// Outside recording the draws have already happened, and the answer is true.
bool Renderer::endFrame() {
    if (!recording_) return true;
    recording_ = false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    const Rect target(0, 0, float(w), viewHeight_);
    std::vector<DrawUnit> units = unitsOf(frame_, target);
    const bool whole =
        wholeNext_ || viewHeight_ != previousViewHeight_ || w != previousWidth_ || h != previousHeight_;
    lastDamage_.clear();
    if (whole) {
        replay(nullptr);
        lastDamage_.push_back(target);
    } else {
        // At most four rectangles by default, so the list is replayed up to four times, each pass
        // skipping draws outside its own rectangle.
        lastDamage_ = damageBetween(previousUnits_, units);
        for (const Rect& r : lastDamage_) replay(&r);
    }
    // Kept after a full replay as well, so that the next frame has something to compare with.
    previousUnits_ = std::move(units);
    previousViewHeight_ = viewHeight_;
    previousWidth_ = w;
    previousHeight_ = h;
    wholeNext_ = false;
    frame_.clear();  // lets go of the frame's textures
    // False means the frame matched the last one and no pixel was drawn.
    return !lastDamage_.empty();
}

// -- Read-back ---------------------------------------------------------------------------------------

bool Renderer::readPixels(int& width, int& height, std::vector<uint8_t>& rgba) const {
    if (SDL_GetRendererOutputSize(sdl_, &width, &height) != 0) return false;
    // Widening to size_t before multiplying keeps large sizes from overflowing int. A 100 by 50
    // target takes 20000 bytes, with rows packed at 400.
    rgba.assign(size_t(width) * height * 4, 0);
    return SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
}

bool Renderer::savePng(const std::string& path) const {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Reads whatever target is current, so in retained mode it has to come after endFrame to
    // include the new frame.
    if (!readPixels(w, h, rgba)) {
        log("Renderer: cannot read the frame back: %s", SDL_GetError());
        return false;
    }
    const bool ok = writeRgbaPng(path, w, h, rgba);
    if (!ok) log("Renderer: cannot write \"%s\": %s", path.c_str(), IMG_GetError());
    return ok;
}

}  // namespace engine
