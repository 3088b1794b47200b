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

std::vector<Renderer*>& liveRenderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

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

Renderer::Renderer(SDL_Renderer* sdl, float viewHeight) : sdl_(sdl), viewHeight_(viewHeight) {
    liveRenderers().push_back(this);
}

Renderer::~Renderer() {
    auto& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (auto& [texture, copy] : copies_) SDL_DestroyTexture(copy.texture);
    for (auto& mask : masks_) SDL_DestroyTexture(mask.target);
}

void Renderer::textureDestroyed(const Texture* texture) {
    for (Renderer* r : liveRenderers()) r->forget(texture);
}

void Renderer::forget(const Texture* texture) {
    auto it = copies_.find(texture);
    if (it == copies_.end()) return;
    SDL_DestroyTexture(it->second.texture);
    copies_.erase(it);
}

SDL_Texture* Renderer::gpuTexture(Texture* texture) {
    if (!texture || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) return nullptr;
    GpuCopy& copy = copies_[texture];
    if (copy.texture && copy.version == texture->getVersion()) return copy.texture;
    if (copy.texture) {
        int w = 0, h = 0;
        SDL_QueryTexture(copy.texture, nullptr, nullptr, &w, &h);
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
            copies_.erase(texture);
            return nullptr;
        }
        SDL_SetTextureScaleMode(copy.texture, SDL_ScaleModeLinear);
    }
    SDL_UpdateTexture(copy.texture, nullptr, texture->getPixels().data(), texture->getPixelsWide() * 4);
    copy.version = texture->getVersion();
    return copy.texture;
}

void Renderer::clear(const Color4B& color) {
    SDL_SetRenderDrawColor(sdl_, color.r, color.g, color.b, color.a);
    SDL_RenderClear(sdl_);
}

void Renderer::drawTriangles(Texture* texture, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices) {
    if (vertices.empty()) return;
    SDL_Texture* gpu = texture ? gpuTexture(texture) : nullptr;
    if (texture && !gpu) return;
    std::vector<SDL_Vertex> out(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        out[i].position = SDL_FPoint{v.position.x, viewHeight_ - v.position.y};
        out[i].color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
        out[i].tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
    }
    const SDL_BlendMode blend = toSdl(blend_);
    if (gpu) {
        SDL_SetTextureBlendMode(gpu, blend);
        // The vertices carry the colour; a modulation left by an axis-aligned copy must not add to it.
        SDL_SetTextureColorMod(gpu, 255, 255, 255);
        SDL_SetTextureAlphaMod(gpu, 255);
    }
    SDL_SetRenderDrawBlendMode(sdl_, blend);
    SDL_RenderGeometry(sdl_, gpu, out.data(), int(out.size()), indices.empty() ? nullptr : indices.data(),
                       int(indices.size()));
}

void Renderer::drawTexture(Texture* texture, const Rect& texRect, const Size& size,
                           const AffineTransform& transform, const Color4B& color, bool flipX, bool flipY) {
    if (!texture || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) return;
    const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    float u0 = texRect.getMinX() / tw, u1 = texRect.getMaxX() / tw;
    float vTop = texRect.getMinY() / th, vBottom = texRect.getMaxY() / th;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(vTop, vBottom);
    std::vector<Vertex> quad = {
        {transform.apply(Vec2(0, 0)), color, Vec2(u0, vBottom)},
        {transform.apply(Vec2(size.width, 0)), color, Vec2(u1, vBottom)},
        {transform.apply(Vec2(size.width, size.height)), color, Vec2(u1, vTop)},
        {transform.apply(Vec2(0, size.height)), color, Vec2(u0, vTop)},
    };
    if (transform.b == 0 && transform.c == 0) {
        if (copyAxisAligned(texture, texRect, quad[0].position, quad[2].position, color, flipX, flipY))
            return;
        drawTriangles(texture, quad, {0, 1, 2, 0, 2, 3});
        return;
    }
    // SDL 2.26's software renderer blits two triangles that form an axis-aligned rectangle
    // as a plain copy and loses a 90-degree turn of the texture. Four triangles around the
    // centre never take that path.
    quad.push_back({transform.apply(Vec2(size.width / 2, size.height / 2)), color,
                    Vec2((u0 + u1) / 2, (vTop + vBottom) / 2)});
    drawTriangles(texture, quad, {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4});
}

// SDL 2.26's software renderer maps the texture of a large scaled two-triangle quad wrongly
// (one triangle shows shifted texels: a seam along the diagonal of a stretched background). An
// unrotated quad is a scaled copy, which every renderer draws exactly.
bool Renderer::copyAxisAligned(Texture* texture, const Rect& texRect, const Vec2& bottomLeft,
                               const Vec2& topRight, const Color4B& color, bool flipX, bool flipY) {
    const Rect whole(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
    const SDL_Rect source{int(texRect.getMinX()), int(texRect.getMinY()), int(texRect.size.width),
                          int(texRect.size.height)};
    // Only whole texels inside the texture; anything else keeps the triangle path.
    if (float(source.x) != texRect.getMinX() || float(source.y) != texRect.getMinY() ||
        float(source.w) != texRect.size.width || float(source.h) != texRect.size.height || source.w <= 0 ||
        source.h <= 0 || texRect.getMinX() < 0 || texRect.getMinY() < 0 ||
        texRect.getMaxX() > whole.getMaxX() || texRect.getMaxY() > whole.getMaxY())
        return false;
    SDL_Texture* gpu = gpuTexture(texture);
    if (!gpu) return true;  // logged; nothing can be drawn
    // A negative scale mirrors the quad: that is a flip of the copy.
    if (topRight.x < bottomLeft.x) flipX = !flipX;
    if (topRight.y < bottomLeft.y) flipY = !flipY;
    const float left = std::min(bottomLeft.x, topRight.x), right = std::max(bottomLeft.x, topRight.x);
    const float bottom = std::min(bottomLeft.y, topRight.y), top = std::max(bottomLeft.y, topRight.y);
    const SDL_FRect target{left, viewHeight_ - top, right - left, top - bottom};
    if (target.w <= 0 || target.h <= 0) return true;
    const SDL_BlendMode blend = toSdl(blend_);
    SDL_SetTextureBlendMode(gpu, blend);
    SDL_SetTextureColorMod(gpu, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(gpu, color.a);
    SDL_SetRenderDrawBlendMode(sdl_, blend);
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (flip == 0) {
        SDL_RenderCopyF(sdl_, gpu, &source, &target);
    } else {
        SDL_RenderCopyExF(sdl_, gpu, &source, &target, 0, nullptr, SDL_RendererFlip(flip));
    }
    return true;
}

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
    Rect r = worldRect;
    if (!clips_.empty()) {
        const Rect& outer = clips_.back();
        const float minX = std::max(r.getMinX(), outer.getMinX()),
                    maxX = std::min(r.getMaxX(), outer.getMaxX());
        const float minY = std::max(r.getMinY(), outer.getMinY()),
                    maxY = std::min(r.getMaxY(), outer.getMaxY());
        r = Rect(minX, minY, std::max(0.f, maxX - minX), std::max(0.f, maxY - minY));
    }
    clips_.push_back(r);
    applyClip();
}

void Renderer::popClipRect() {
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        return;
    }
    const Rect& r = clips_.back();
    const int x0 = int(std::floor(r.getMinX())), x1 = int(std::ceil(r.getMaxX()));
    const int top = int(std::floor(viewHeight_ - r.getMaxY())),
              bottom = int(std::ceil(viewHeight_ - r.getMinY()));
    // An empty SDL clip rectangle means "no clipping": keep a 1-pixel one off screen instead.
    SDL_Rect clip{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    if (clip.w == 0 || clip.h == 0) clip = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl_, &clip);
}

// -- Masks ---------------------------------------------------------------------------------------------

void Renderer::beginMask() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    MaskLayer layer;
    layer.previous = SDL_GetRenderTarget(sdl_);
    layer.target = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!layer.target) log("Renderer: cannot create a mask target: %s", SDL_GetError());
    masks_.push_back(layer);
    if (!layer.target) return;
    SDL_SetTextureBlendMode(layer.target, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(sdl_, layer.target);
    applyClip();
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    SDL_RenderClear(sdl_);
    blend_ = BlendMode::None;
}

void Renderer::beginMaskedContent() {
    if (!masks_.empty() && masks_.back().target) blend_ = BlendMode::Mod;
}

void Renderer::endMask() {
    if (masks_.empty()) return;
    MaskLayer layer = masks_.back();
    masks_.pop_back();
    blend_ = masks_.empty() || !masks_.back().target ? BlendMode::Blend : BlendMode::Mod;
    if (!layer.target) return;
    SDL_SetRenderTarget(sdl_, layer.previous);
    applyClip();
    SDL_RenderCopy(sdl_, layer.target, nullptr, nullptr);
    SDL_DestroyTexture(layer.target);
}

// -- Read-back ---------------------------------------------------------------------------------------

bool Renderer::readPixels(int& width, int& height, std::vector<uint8_t>& rgba) const {
    if (SDL_GetRendererOutputSize(sdl_, &width, &height) != 0) return false;
    rgba.assign(size_t(width) * height * 4, 0);
    return SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
}

bool Renderer::savePng(const std::string& path) const {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!readPixels(w, h, rgba)) {
        log("Renderer: cannot read the frame back: %s", SDL_GetError());
        return false;
    }
    const bool ok = writeRgbaPng(path, w, h, rgba);
    if (!ok) log("Renderer: cannot write \"%s\": %s", path.c_str(), IMG_GetError());
    return ok;
}

}  // namespace engine
