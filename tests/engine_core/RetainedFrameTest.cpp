// Retained frames: a frame drawn only where it differs from the one before comes out byte for
// byte as the same frame drawn whole, whatever changed (geometry, colour, order, children, a
// texture's pixels, a clip, a mask); and the part drawn again is the part that changed.
#include <gtest/gtest.h>

#include <functional>

#include "CoreFixture.h"
#include "engine/render/Damage.h"
#include "engine/render/Renderer.h"
#include "engine/ui/ClippingNode.h"
#include "tests/support/RetainedFrames.h"

using namespace engine;
using enginetest::CoreTest;

namespace {

// Colour bands with a soft alpha edge, so blending and filtering show in every pixel.
std::vector<uint8_t> bands(int w, int h, int shift) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t((x * 9 + shift) % 256);
            p[1] = uint8_t((y * 13 + shift) % 256);
            p[2] = uint8_t(((x + y) % 16 < 8) ? 220 : 40);
            p[3] = uint8_t(x < 4 || y < 4 ? 90 : 255);
        }
    return rgba;
}

// A node that clips its children to a rectangle of its own space, as a scroll view does.
class ClipBox : public Node {
public:
    static ClipBox* create(const Rect& r) {
        auto* box = new ClipBox;
        box->rect = r;
        box->autorelease();
        return box;
    }
    void visit(Renderer& renderer, const DrawState& parentState) override {
        if (!isVisible()) return;
        const DrawState state = computeDrawState(parentState);
        renderer.pushClipRect(state.transform.apply(rect));
        Node::visit(renderer, parentState);
        renderer.popClipRect();
    }
    Rect rect;
};

// The picture: a background, overlapping sprites (one rotated, one half transparent), a box
// that clips a sprite and a round mask over another.
struct Picture {
    Texture* texture = nullptr;
    Sprite *a = nullptr, *b = nullptr, *c = nullptr, *clipped = nullptr, *masked = nullptr;
    ClipBox* box = nullptr;

    void build(Scene* scene) {
        scene->addChild(LayerColor::create(Color4B(30, 60, 90, 255)));
        texture = Texture::createWithPixels(48, 40, bands(48, 40, 0));
        a = Sprite::createWithTexture(texture);
        a->setPosition(200, 500);
        scene->addChild(a);
        b = Sprite::createWithTexture(texture);
        b->setPosition(230, 515);
        b->setRotation(30);
        b->setScale(1.7f, 1.2f);
        scene->addChild(b);
        c = Sprite::createWithTexture(texture);
        c->setPosition(420, 300);
        c->setOpacity(140);
        c->setColor(Color3B(255, 200, 120));
        scene->addChild(c);
        box = ClipBox::create(Rect(0, 0, 60, 50));
        box->setPosition(80, 800);
        clipped = Sprite::createWithTexture(texture);
        clipped->setPosition(50, 40);
        clipped->setScale(2);
        box->addChild(clipped);
        scene->addChild(box);
        std::vector<uint8_t> round(32 * 32 * 4, 255);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                round[(size_t(y) * 32 + x) * 4 + 3] =
                    (x - 16) * (x - 16) + (y - 16) * (y - 16) < 225 ? 255 : 0;
        Sprite* stencil = Sprite::createWithTexture(Texture::createWithPixels(32, 32, round));
        stencil->setScale(3);
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setPosition(500, 900);
        masked = Sprite::createWithTexture(texture);
        masked->setScale(2.5f);
        clip->addChild(masked);
        scene->addChild(clip);
    }
};

struct Change {
    const char* name;
    std::function<void(Picture&, Scene*)> apply;
    double maxShare;  // of the view drawn again
};

class RetainedFrame : public CoreTest, public ::testing::WithParamInterface<Change> {};

}  // namespace

TEST_P(RetainedFrame, DrawsTheSamePixelsAsAWholeFrame) {
    const Change change = GetParam();
    Picture picture;
    picture.build(scene);
    testsupport::RetainedFrames frames(640, 1136);
    ASSERT_TRUE(frames.valid());
    ASSERT_EQ(frames.drawAndCompare(), 0) << "the first frame, drawn whole";
    EXPECT_DOUBLE_EQ(frames.lastDamageShare(), 1.0);
    ASSERT_EQ(frames.drawAndCompare(), 0);
    EXPECT_TRUE(frames.retained().lastDamage().empty()) << "nothing changed, nothing drawn";

    change.apply(picture, scene);
    app->step(1, 0);  // the tree settles (removals, the autorelease pool)
    EXPECT_EQ(frames.drawAndCompare(), 0) << change.name;
    EXPECT_GT(frames.lastDamageShare(), 0.0) << change.name << ": the change was drawn";
    EXPECT_LE(frames.lastDamageShare(), change.maxShare) << change.name;
    // And back: the old picture returns exactly where it was.
    EXPECT_EQ(frames.drawAndCompare(), 0) << change.name << ", the frame after";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RetainedFrame,
    ::testing::Values(
        Change{"moved", [](Picture& p, Scene*) { p.a->setPosition(260, 480); }, 0.02},
        Change{"rotated", [](Picture& p, Scene*) { p.b->setRotation(75); }, 0.02},
        Change{"faded", [](Picture& p, Scene*) { p.c->setOpacity(30); }, 0.01},
        Change{"tinted", [](Picture& p, Scene*) { p.c->setColor(Color3B(20, 255, 20)); }, 0.01},
        Change{"flipped", [](Picture& p, Scene*) { p.a->setFlippedY(true); }, 0.01},
        Change{"raised over its neighbour", [](Picture& p, Scene*) { p.a->setLocalZOrder(5); }, 0.02},
        Change{"hidden", [](Picture& p, Scene*) { p.b->setVisible(false); }, 0.02},
        Change{"removed", [](Picture& p, Scene*) { p.b->removeFromParent(); }, 0.02},
        Change{"added under the others",
               [](Picture& p, Scene* s) {
                   Sprite* extra = Sprite::createWithTexture(p.texture);
                   extra->setPosition(215, 505);
                   s->addChild(extra, -1);
               },
               0.02},
        Change{"new pixels in a shared texture",
               [](Picture& p, Scene*) { p.texture->updatePixels(48, 40, bands(48, 40, 77)); }, 0.06},
        Change{"clip moved",
               [](Picture& p, Scene*) {
                   p.box->rect = Rect(10, 5, 70, 40);
                   markRedraw();
               },
               0.02},
        Change{"moved inside the mask", [](Picture& p, Scene*) { p.masked->setPosition(12, -9); }, 0.03},
        Change{"clear colour",
               [](Picture&, Scene* s) {
                   s->removeChild(s->getChildren().front());  // the background layer: the clear shows
                   Director::getInstance()->setClearColor(Color4B(200, 10, 10, 255));
               },
               1.01}),
    [](const ::testing::TestParamInfo<Change>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// -- The comparison of two frames' draw lists ------------------------------------------------------

namespace {

DrawUnit unit(uint64_t key, float x, float y, float w = 10, float h = 10) { return {key, Rect(x, y, w, h)}; }

}  // namespace

TEST(Damage, OnlyTheUnitsTheFramesDoNotShare) {
    const std::vector<DrawUnit> before = {unit(1, 0, 0, 640, 1136), unit(2, 10, 10), unit(3, 300, 300),
                                          unit(4, 600, 1000)};
    EXPECT_TRUE(damageBetween(before, before).empty());

    // One unit changed in the middle: its old and new boxes, nothing else.
    std::vector<DrawUnit> moved = before;
    moved[2] = unit(9, 320, 300);
    std::vector<Rect> d = damageBetween(before, moved);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], Rect(300, 300, 30, 10));

    // Inserted and removed units: their boxes only, the shifted rest is shared.
    std::vector<DrawUnit> inserted = before;
    inserted.insert(inserted.begin() + 2, unit(7, 100, 100));
    d = damageBetween(before, inserted);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], Rect(100, 100, 10, 10));
    d = damageBetween(inserted, before);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], Rect(100, 100, 10, 10));

    // Two units swapped: the order of their pixels changed, so one of them is drawn again.
    std::vector<DrawUnit> swapped = before;
    std::swap(swapped[1], swapped[2]);
    d = damageBetween(before, swapped);
    ASSERT_FALSE(d.empty());
    EXPECT_TRUE(d[0] == Rect(10, 10, 10, 10) || d[0] == Rect(300, 300, 10, 10));
}

TEST(Damage, FarApartChangesStaySeparateAndAreCappedInNumber) {
    std::vector<DrawUnit> before, after;
    for (int i = 0; i < 8; ++i) {
        before.push_back(unit(uint64_t(i + 1), float(i * 80), float(i * 140)));
        after.push_back(unit(uint64_t(i + 100), float(i * 80), float(i * 140)));
    }
    EXPECT_EQ(damageBetween(before, after, 8).size(), 8u);
    const std::vector<Rect> capped = damageBetween(before, after, 3);
    EXPECT_EQ(capped.size(), 3u);
    // Every changed box is still covered.
    for (const DrawUnit& u : after) {
        bool covered = false;
        for (const Rect& r : capped)
            covered = covered || (r.getMinX() <= u.bounds.getMinX() && r.getMaxX() >= u.bounds.getMaxX() &&
                                  r.getMinY() <= u.bounds.getMinY() && r.getMaxY() >= u.bounds.getMaxY());
        EXPECT_TRUE(covered) << u.bounds.origin.x << "," << u.bounds.origin.y;
    }
    // Boxes close together become one; fractional edges round outwards.
    const std::vector<Rect> near = mergeDamage({Rect(0.5f, 0.5f, 10, 10), Rect(12, 0, 10, 10.2f)}, 4);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], Rect(0, 0, 22, 11));
}

TEST(Damage, ListsTooDifferentToCompareGiveTheirWholeMiddle) {
    std::vector<DrawUnit> before, after;
    before.push_back(unit(1, 0, 0));
    after.push_back(unit(1, 0, 0));
    for (int i = 0; i < 400; ++i) {
        before.push_back(unit(uint64_t(1000 + i), 100, 100 + float(i)));
        after.push_back(unit(uint64_t(5000 + i), 100, 100 + float(i)));
    }
    before.push_back(unit(2, 500, 1000));
    after.push_back(unit(2, 500, 1000));
    const std::vector<Rect> d = damageBetween(before, after, 4);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], Rect(100, 100, 10, 409));
}
