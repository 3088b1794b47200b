// Two software targets the size of the view: one drawn with retained frames (only where a frame
// differs from the one before), one drawn whole every frame. After each draw their pixels must be
// the same, byte for byte.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"

namespace testsupport {

class RetainedFrames {
public:
    RetainedFrames(int width, int height) : width_(width), height_(height) {
        retained_ = make(retainedTarget_);
        whole_ = make(wholeTarget_);
        if (retained_) retained_->renderer->setRetained(true);
    }
    ~RetainedFrames() {
        for (Target* t : {&retainedTarget_, &wholeTarget_}) {
            t->renderer.reset();
            if (t->sdl) SDL_DestroyRenderer(t->sdl);
            if (t->surface) SDL_FreeSurface(t->surface);
        }
    }
    RetainedFrames(const RetainedFrames&) = delete;
    RetainedFrames& operator=(const RetainedFrames&) = delete;

    bool valid() const { return retained_ && whole_; }
    engine::Renderer& retained() { return *retained_->renderer; }

    // Draws the director's scene into the retained target only (frames between comparisons).
    void drawRetained() { engine::Director::getInstance()->drawScene(*retained_->renderer); }
    // Draws the director's scene into both; the number of pixels that differ.
    long drawAndCompare() {
        drawRetained();
        engine::Director::getInstance()->drawScene(*whole_->renderer);
        std::vector<uint8_t> a, b;
        int w = 0, h = 0;
        if (!retained_->renderer->readPixels(w, h, a) || !whole_->renderer->readPixels(w, h, b)) return -1;
        long differ = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3])
                ++differ;
        return differ;
    }
    // The share of the view the retained target drew in the last frame (0..1).
    double lastDamageShare() const {
        double area = 0;
        for (const engine::Rect& r : retained_->renderer->lastDamage())
            area += double(r.size.width) * r.size.height;
        return area / (double(width_) * height_);
    }

private:
    struct Target {
        SDL_Surface* surface = nullptr;
        SDL_Renderer* sdl = nullptr;
        std::unique_ptr<engine::Renderer> renderer;
    };
    Target* make(Target& t) {
        t.surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (t.surface) t.sdl = SDL_CreateSoftwareRenderer(t.surface);
        if (!t.sdl) return nullptr;
        t.renderer = std::make_unique<engine::Renderer>(t.sdl, float(height_));
        return &t;
    }

    int width_, height_;
    Target retainedTarget_, wholeTarget_;
    Target* retained_ = nullptr;
    Target* whole_ = nullptr;
};

}  // namespace testsupport
