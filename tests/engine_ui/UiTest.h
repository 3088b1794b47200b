// Shared pieces of the UI widget tests: a headless app running one scene, a temporary folder,
// test images made in memory and the installed Roboto font.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/FontCache.h"
#include "tests/support/TempDir.h"

namespace uitest {

inline const char* kFont = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// Solid RGBA pixels, or any pattern from a function of (x, y).
inline std::vector<uint8_t> pixels(int w, int h, const std::function<engine::Color4B(int, int)>& at) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color4B c = at(x, y);
            uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return out;
}

inline engine::Texture* solidTexture(int w, int h, engine::Color4B c) {
    return engine::Texture::createWithPixels(w, h, pixels(w, h, [c](int, int) { return c; }));
}

// The shared temporary folder, named so that a left-over one points at these tests.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("lustrax-ui") {}
};

// A running scene in a 640x1136 headless app.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<engine::HeadlessApp>(640, 1136);
        scene = engine::Scene::create();
        app->director()->runWithScene(scene);
        app->step();
    }
    void TearDown() override {
        app.reset();
        engine::FontCache::clear();
    }

    std::unique_ptr<engine::HeadlessApp> app;
    engine::Scene* scene = nullptr;
};

// RGBA of one pixel (x from the left, y from the top).
inline engine::Color4B pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return engine::Color4B(p[0], p[1], p[2], p[3]);
}

inline bool near(engine::Color4B a, engine::Color4B b, int tolerance = 8) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

}  // namespace uitest
