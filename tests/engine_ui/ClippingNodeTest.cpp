// Clipping node: a round photo. The stencil is a disc; the picture shows inside it only, the
// corners show what lies underneath; the alpha threshold decides about the soft rim.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ClippingNode.h"
#include "tests/engine_ui/UiTest.h"

namespace {

using namespace engine;

// A 100x100 disc: opaque inside radius 40, alpha 100 on the rim from 40 to 50, clear outside.
Texture* discMask() {
    return Texture::createWithPixels(100, 100, uitest::pixels(100, 100, [](int x, int y) {
                                         const float d = std::hypot(x + 0.5f - 50, y + 0.5f - 50);
                                         return Color4B(255, 255, 255, d < 40 ? 255 : d < 50 ? 100 : 0);
                                     }));
}

class ClippingNodeTest : public uitest::SceneTest {
protected:
    // Green background, clip at (320, 568) holding a 100x100 blue picture. Returns the PNG's
    // pixel at an offset from the clip's centre (y up).
    void build(float threshold) {
        scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
        Sprite* stencil = Sprite::createWithTexture(discMask());
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(threshold);
        clip->setPosition(Vec2(320, 568));
        clip->addChild(Sprite::createWithTexture(uitest::solidTexture(100, 100, Color4B(0, 0, 255, 255))),
                       -1);
        scene->addChild(clip, 10);
        ASSERT_TRUE(app->renderToPng(dir / "frame.png"));
        surface = IMG_Load((dir / "frame.png").c_str());
        ASSERT_NE(surface, nullptr);
        converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        ASSERT_NE(converted, nullptr);
    }
    Color4B at(int dx, int dy) const {
        const uint8_t* p =
            static_cast<const uint8_t*>(converted->pixels) + (568 - dy) * converted->pitch + (320 + dx) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    }
    void TearDown() override {
        SDL_FreeSurface(converted);
        SDL_FreeSurface(surface);
        SceneTest::TearDown();
    }
    uitest::TempDir dir;
    SDL_Surface* surface = nullptr;
    SDL_Surface* converted = nullptr;
};

TEST_F(ClippingNodeTest, RoundPhotoCornersShowTheBackgroundCentreThePicture) {
    build(0.5f);
    const Color4B blue(0, 0, 255, 255), green(0, 255, 0, 255);
    EXPECT_TRUE(uitest::near(at(0, 0), blue));
    EXPECT_TRUE(uitest::near(at(30, 0), blue));
    EXPECT_TRUE(uitest::near(at(-20, 20), blue));
    for (auto [dx, dy] : {std::pair{-48, -48}, {47, 47}, {-47, 47}, {47, -48}}) {
        EXPECT_TRUE(uitest::near(at(dx, dy), green)) << dx << "," << dy;
    }
    // The rim (alpha 100 < 0.5*255) is below the threshold: background.
    EXPECT_TRUE(uitest::near(at(45, 0), green));
    // Outside the picture entirely.
    EXPECT_TRUE(uitest::near(at(120, 0), green));
}

TEST_F(ClippingNodeTest, ThresholdOneKeepsTheStencilsSoftAlpha) {
    build(1.0f);
    const Color4B rim = at(45, 0);
    EXPECT_GT(rim.b, 40);  // partly the picture
    EXPECT_GT(rim.g, 40);  // partly the background
    EXPECT_TRUE(uitest::near(at(0, 0), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(uitest::near(at(-48, -48), Color4B(0, 255, 0, 255)));
}

}  // namespace
