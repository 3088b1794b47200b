// Rendering through the headless software renderer: a rotated, tinted, half-transparent sprite
// lands where it should; missing images give null, not a crash.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "CoreFixture.h"
#include "engine/render/Renderer.h"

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
        dir = std::filesystem::temp_directory_path() / ("lustrax_render_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        image = writeTestImage(dir);
    }
    void TearDown() override {
        CoreTest::TearDown();
        TextureCache::getInstance().removeAllTextures();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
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

    const auto png = dir / "frame.png";
    ASSERT_TRUE(app->renderToPng(png.string()));
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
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
