// Particle system node: a burst read from a plist file next to its texture (or with the texture
// embedded), emitting, moving, ending and leaving its parent.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/ParticleSystem.h"
#include "tests/engine_ui/Encoding.h"
#include "tests/engine_ui/UiTest.h"

namespace {

using namespace engine;

// Builds a burst file around the given texture entries, which must be whole key and value pairs
// because they are pasted inside the dict. The rate is 30 / 0.4 = 75 per second, about 15
// particles in 0.2 s. Lives run from 0.3 to 0.5 s, which sets the waiting times in the tests.
std::string plist(const std::string& textureEntries) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>30</integer>
<key>duration</key><real>0.2</real>
<key>particleLifespan</key><real>0.4</real>
<key>particleLifespanVariance</key><real>0.1</real>
<key>angle</key><real>90</real><key>angleVariance</key><real>30</real>
<key>speed</key><real>150</real><key>speedVariance</key><real>20</real>
<key>gravityx</key><real>0</real><key>gravityy</key><real>-50</real>
<key>startParticleSize</key><real>16</real><key>finishParticleSize</key><real>4</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.8</real>
<key>startColorBlue</key><real>0.2</real><key>startColorAlpha</key><real>1</real>
<key>finishColorAlpha</key><real>0</real>
<key>emitterType</key><real>0</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
)" + textureEntries +
           "</dict></plist>";
}

class ParticleSystemTest : public uitest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        std::filesystem::create_directories(dir / "Images/Particle");
        ASSERT_TRUE(uitest::solidTexture(8, 8, Color4B::WHITE)->savePng(dir / "Images/Particle/spark.png"));
        // Search paths are set through static calls and outlive the fixture, so the old ones are
        // kept here before being replaced and put back in TearDown.
        saved = FileUtils::searchPaths();
        FileUtils::setSearchPaths({dir.path()});
        // The burst has variances, so a fixed seed keeps its particles the same from run to run.
        ParticleSystem::setNextSeed(1234);
    }
    void TearDown() override {
        FileUtils::setSearchPaths(saved);
        SceneTest::TearDown();
    }
    uitest::TempDir dir;
    std::vector<std::string> saved;
};

TEST_F(ParticleSystemTest, BurstEmitsMovesEndsAndRemovesItsNode) {
    // The texture is named without a folder, and spark.png lies only in Images/Particle. It can be
    // found only by looking next to the plist.
    dir.write("Images/Particle/result.plist", plist("<key>textureFileName</key><string>spark.png</string>"));
    ParticleSystem* burst = ParticleSystem::create("Images/Particle/result.plist");
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(burst->getTexture(), nullptr);
    EXPECT_EQ(burst->getTexture()->getPixelsWide(), 8);
    burst->setAutoRemoveOnFinish(true);
    burst->setPosition(Vec2(292, 709));
    scene->addChild(burst, 10);

    app->step(6);
    ASSERT_GT(burst->getParticleCount(), 0u);
    const float risen = burst->emitter().particles().front().y;
    EXPECT_GT(risen, 0);
    // Comparing the front particle again relies on it still being the same one, so these few
    // frames must stay below the shortest life of 0.3 s. It keeps rising: the slowest start is
    // about 130 * sin(60) = 112 upwards, and gravity takes at most 25 of that in 0.5 s.
    app->step(3);
    EXPECT_GT(burst->emitter().particles().front().y, risen);

    // The burst shows: additive orange squares over black.
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(app->renderPixels(w, h, rgba));
    // Red is a usable measure because the start colour has it at full and the white texture does
    // not dim it.
    int lit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (uitest::pixelAt(rgba, w, x, y).r > 100) ++lit;
    EXPECT_GT(lit, 20);

    // Together with the frames already run this passes the 0.2 s duration, so emission ends while
    // particles may still be alive.
    app->advance(0.2f);
    EXPECT_FALSE(burst->isActive());
    // Covers the longest life, 0.4 + 0.1 s. After the removal checked below, burst may be gone and
    // must not be used.
    app->advance(0.5f);
    app->step(2);
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(ParticleSystemTest, EmbeddedTextureIsDecoded) {
    // 12 by 6 differs from the 8 by 8 spark.png, and unequal sides would reveal swapped
    // dimensions.
    ASSERT_TRUE(uitest::solidTexture(12, 6, Color4B::WHITE)->savePng(dir / "embedded.png"));
    const std::string data =
        uitest::encodeBase64(uitest::compress(testsupport::readAll(dir / "embedded.png"), 15 + 16));
    // The named file does not exist, so the texture can come only from the embedded data.
    dir.write(
        "embedded.plist",
        plist("<key>textureFileName</key><string>not-there.png</string><key>textureImageData</key><string>" +
              data + "</string>"));
    LogCapture capture;
    ParticleSystem* p = ParticleSystem::create("embedded.plist");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getTexture(), nullptr);
    EXPECT_EQ(p->getTexture()->getPixelsWide(), 12);
    EXPECT_EQ(p->getTexture()->getPixelsHigh(), 6);
}

TEST_F(ParticleSystemTest, BrokenFilesGiveNullOrPlainParticles) {
    LogCapture capture;
    EXPECT_EQ(ParticleSystem::create("missing.plist"), nullptr);
    // The root is a plist but holds an array where a dict is needed.
    dir.write("bad.plist", "<plist><array/></plist>");
    EXPECT_EQ(ParticleSystem::create("bad.plist"), nullptr);
    // The exclamation marks are not Base64 characters, so decoding fails. That costs only the
    // texture: create() still returns a node, and getTexture() may therefore be null on a working
    // system.
    dir.write("junk.plist", plist("<key>textureImageData</key><string>H4sI!!!</string>"));
    ParticleSystem* plain = ParticleSystem::create("junk.plist");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTexture(), nullptr);
    EXPECT_TRUE(capture.contains("missing.plist"));
    // Plain squares still run and draw.
    scene->addChild(plain);
    app->step(5);
    EXPECT_GT(plain->getParticleCount(), 0u);
    int w, h;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(app->renderPixels(w, h, rgba));
}

}  // namespace
