// Rendering through the headless software renderer: a rotated, tinted, half-transparent sprite
// lands where it should; missing images give null, not a crash.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "CoreFixture.h"
#include "engine/render/Renderer.h"
#include "tests/support/GradientPicture.h"
#include "tests/support/TempDir.h"

using namespace engine;
using enginetest::CoreTest;

namespace {

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // (x, y) in world points (y up).
    Color4B at(int x, int yUp) const {
        const int y = h - 1 - yUp;
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        return Color4B(p[0], p[1], p[2], p[3]);
    }
};

// A 40x20 PNG: left half white, right half blue, fully opaque.
std::string writeTestImage(const std::filesystem::path& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, 20, 20}, right{20, 0, 20, 20};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    const std::string path = (dir / "bar.png").string();
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    return path;
}

void expectNear(Color4B got, Color4B want, int tolerance, const char* where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

class RenderTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        image = writeTestImage(dir.path());
    }
    void TearDown() override {
        CoreTest::TearDown();
        TextureCache::getInstance().removeAllTextures();
    }
    testsupport::TempDir dir{"lustrax-render"};
    std::string image;
};

}  // namespace

TEST_F(RenderTest, RotatedTintedHalfTransparentSpriteInPlace) {
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
    Sprite* sprite = Sprite::create(image);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(40, 20));
    // Rotated 90 degrees clockwise and scaled 2: the white (left) half now points up.
    sprite->setPosition(200, 300);
    sprite->setRotation(90);
    sprite->setScale(2);
    sprite->setColor(Color3B(255, 0, 0));  // white -> red, blue -> black
    sprite->setOpacity(128);
    scene->addChild(sprite, 1);

    Pixels px;
    ASSERT_TRUE(app->renderPixels(px.w, px.h, px.rgba));
    ASSERT_EQ(px.w, 640);
    ASSERT_EQ(px.h, 1136);
    // The sprite covers x 180..220, y 260..340; the white half is y 300..340.
    expectNear(px.at(200, 320), Color4B(128, 0, 0, 255), 3, "white half: red at half opacity over black");
    expectNear(px.at(200, 280), Color4B(0, 0, 0, 255), 3, "blue half tinted red: black");
    expectNear(px.at(230, 320), Color4B(0, 0, 0, 255), 0, "outside the rotated sprite");
    expectNear(px.at(185, 335), Color4B(128, 0, 0, 255), 3, "inside near the corner");

    // Flipped horizontally the halves swap: the white half now points down.
    sprite->setFlippedX(true);
    ASSERT_TRUE(app->renderPixels(px.w, px.h, px.rgba));
    expectNear(px.at(200, 280), Color4B(128, 0, 0, 255), 3, "flipped: white half below");
    expectNear(px.at(200, 320), Color4B(0, 0, 0, 255), 3, "flipped: blue half above");

    const std::string png = dir / "frame.png";
    ASSERT_TRUE(app->renderToPng(png));
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->w, 640);
    EXPECT_EQ(loaded->h, 1136);
    SDL_FreeSurface(loaded);
}

TEST_F(RenderTest, ParentTransformsAndClipComposeInTheChild) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(0.5f, 2);
    scene->addChild(parent);
    Sprite* sprite = Sprite::create(image, Rect(0, 0, 20, 20));  // the white half only
    sprite->setAnchorPoint(Vec2(0, 0));
    parent->addChild(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(20, 20));
    Pixels px;
    ASSERT_TRUE(app->renderPixels(px.w, px.h, px.rgba));
    // World rectangle: x 100..110, y 100..140.
    expectNear(px.at(105, 135), Color4B(255, 255, 255, 255), 2, "inside");
    expectNear(px.at(112, 120), Color4B(0, 0, 0, 255), 0, "right of the squeezed sprite");
    expectNear(px.at(105, 142), Color4B(0, 0, 0, 255), 0, "above the stretched sprite");

    // A clip rectangle cuts the drawing.
    Renderer& r = app->renderer();
    sprite->setVisible(false);
    Director::getInstance()->drawScene(r);  // black frame
    sprite->setVisible(true);
    r.pushClipRect(Rect(0, 0, 640, 120));
    scene->visit(r, DrawState{});
    r.popClipRect();
    ASSERT_TRUE(r.readPixels(px.w, px.h, px.rgba));
    expectNear(px.at(105, 110), Color4B(255, 255, 255, 255), 2, "below the clip edge");
    expectNear(px.at(105, 135), Color4B(0, 0, 0, 255), 0, "above the clip edge");
}

TEST_F(RenderTest, MissingImageGivesNullAndOneLogLine) {
    LogCapture capture;
    EXPECT_EQ(Sprite::create("Images/nothing/here.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance().addImage("Images/nothing/here.png"), nullptr);
    EXPECT_TRUE(capture.contains("Images/nothing/here.png"));
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST_F(RenderTest, TextureCacheDecodesEachFileOnce) {
    Texture* a = TextureCache::getInstance().addImage(image);
    Texture* b = TextureCache::getInstance().addImage(image);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    Sprite* s1 = Sprite::create(image);
    EXPECT_EQ(s1->getTexture(), a);
    Texture* made = Texture::createWithPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    TextureCache::getInstance().addTexture("label:1", made);
    EXPECT_EQ(TextureCache::getInstance().getTextureForKey("label:1"), made);
    EXPECT_EQ(Texture::createWithPixels(2, 2, std::vector<uint8_t>(3)), nullptr);
}

namespace {

// A picture whose red channel is its column and whose green channel is its row, so every drawn
// pixel says which texel it came from.
Texture* gradientTexture(int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = 0;
            p[3] = 255;
        }
    return Texture::createWithPixels(w, h, std::move(rgba));
}

struct StretchCase {
    int tw, th;
    float sx, sy;
    bool flipX;
};

class StretchedSprite : public RenderTest, public ::testing::WithParamInterface<StretchCase> {};

}  // namespace

// A scaled picture samples the texel under every pixel: no seam along the quad's diagonal, no
// column or row shifted, whatever the scale (a full-screen background stretched to 1080x1920).
TEST_P(StretchedSprite, EveryPixelShowsTheTexelBelowIt) {
    const StretchCase c = GetParam();
    const int tw = c.tw, th = c.th;
    Director::getInstance()->setVisibleSize(Size(1100, 1960));
    Sprite* sprite = Sprite::createWithTexture(gradientTexture(tw, th));
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(10, 10);
    sprite->setScale(c.sx, c.sy);
    sprite->setFlippedX(c.flipX);
    scene->addChild(sprite);

    Pixels px;
    ASSERT_TRUE(app->renderPixels(px.w, px.h, px.rgba));
    const int w = int(tw * c.sx), h = int(th * c.sy);
    int wrong = 0;
    std::string first;
    // Away from the edges by two pixels, where filtering may blend in the background.
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            const Color4B got = px.at(10 + x, 10 + y);
            const float u = (x + 0.5f) / c.sx / tw, v = 1 - (y + 0.5f) / c.sy / th;  // v from the top row
            const float wantR = (c.flipX ? 1 - u : u) * 255, wantG = v * 255;
            if (std::abs(got.r - wantR) > 6 || std::abs(got.g - wantG) > 6) {
                if (wrong++ == 0)
                    first = "at " + std::to_string(x) + "," + std::to_string(y) + ": r " +
                            std::to_string(got.r) + " want " + std::to_string(int(wantR)) + ", g " +
                            std::to_string(got.g) + " want " + std::to_string(int(wantG));
            }
        }
    EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Scales, StretchedSprite,
                         ::testing::Values(StretchCase{256, 256, 1, 1, false},
                                           StretchCase{256, 256, 2.4f, 4.1f, false},
                                           StretchCase{256, 256, 0.5f, 0.75f, false},
                                           StretchCase{600, 1100, 1.6875f, 1.6901f, false},
                                           StretchCase{600, 1100, 1.6875f, 1.6901f, true}));

// An opaque picture at full opacity is drawn without blending (a software rasteriser then never
// reads the destination): the pixels are those of the same picture blended, scaled, turned,
// stretched or half transparent alike.
TEST_F(RenderTest, AnOpaquePictureDrawnWithoutBlendingLooksAsBlended) {
    scene->addChild(LayerColor::create(Color4B(200, 40, 120, 255)));
    Texture* opaque = testsupport::gradientPicture(false);
    Texture* nearly = testsupport::gradientPicture(true);
    ASSERT_TRUE(opaque->isOpaque());
    ASSERT_FALSE(nearly->isOpaque());
    struct Place {
        Vec2 at;
        float rotation, sx, sy;
        uint8_t opacity;
    };
    const Place places[] = {{{100, 100}, 0, 1, 1, 255},
                            {{300, 200}, 0, 2.5f, 1.5f, 255},
                            {{150, 500}, 33, 1.2f, 1, 255},
                            {{450, 600}, 90, 1, 2, 255},
                            {{300, 900}, 0, 1, 1, 128}};
    std::vector<Sprite*> sprites;
    for (const Place& p : places) {
        Sprite* s = Sprite::createWithTexture(opaque);
        s->setPosition(p.at);
        s->setRotation(p.rotation);
        s->setScale(p.sx, p.sy);
        s->setOpacity(p.opacity);
        scene->addChild(s);
        sprites.push_back(s);
    }
    Pixels a, b;
    ASSERT_TRUE(app->renderPixels(a.w, a.h, a.rgba));
    for (Sprite* s : sprites) s->setTexture(nearly);
    ASSERT_TRUE(app->renderPixels(b.w, b.h, b.rgba));
    // Everywhere but around the transparent texel of each sprite (its corner, filtered over a few
    // pixels of the scaled ones).
    auto nearHole = [&](int x, int y) {
        for (Sprite* s : sprites) {
            const Vec2 corner = s->convertToWorldSpace(Vec2(0, 48));
            if (std::abs(x - corner.x) < 8 && std::abs(y - corner.y) < 8) return true;
        }
        return false;
    };
    int differ = 0, compared = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (nearHole(x, y)) continue;
            ++compared;
            if (a.at(x, y).r != b.at(x, y).r || a.at(x, y).g != b.at(x, y).g || a.at(x, y).b != b.at(x, y).b)
                ++differ;
        }
    EXPECT_EQ(differ, 0) << "of " << compared;
    // The sprites are there: not just the background compared with itself.
    EXPECT_NE(a.at(100, 100).r, 200);
}
