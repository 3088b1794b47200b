// Particle files: property-list parsing and the gravity-mode simulation of a one-shot burst.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/ui/ParticleConfig.h"
#include "engine/ui/ParticleEmitter.h"

namespace {

using namespace engine;

// One-shot burst that the tests below load through burst() and then adjust. Its zero variances let
// positions be checked without knowing the random numbers. The emission rate is derived from two
// keys: 40 particles over a 0.5 s life give 80 per second, so about 8 in the 0.1 s duration. The
// last key holds a boolean that no test reads back; the file must still parse with it present.
const char* kBurst = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>maxParticles</key><integer>40</integer>
  <key>duration</key><real>0.1</real>
  <key>particleLifespan</key><real>0.5</real>
  <key>particleLifespanVariance</key><real>0</real>
  <key>angle</key><real>90</real>
  <key>angleVariance</key><real>0</real>
  <key>speed</key><real>200</real>
  <key>speedVariance</key><real>0</real>
  <key>gravityx</key><real>0</real>
  <key>gravityy</key><real>-100</real>
  <key>startParticleSize</key><real>30</real>
  <key>finishParticleSize</key><real>10</real>
  <key>startColorRed</key><real>1</real>
  <key>startColorAlpha</key><real>1</real>
  <key>finishColorAlpha</key><real>0</real>
  <key>rotationStart</key><real>0</real>
  <key>rotationEnd</key><real>180</real>
  <key>emitterType</key><real>0</real>
  <key>sourcePositionVariancex</key><real>0</real>
  <key>blendFuncSource</key><integer>770</integer>
  <key>blendFuncDestination</key><integer>1</integer>
  <key>textureFileName</key><string>spark.png</string>
  <key>someEditorOnlyKey</key><true/>
</dict>
</plist>)";

// EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
// function that returns one. After a failed parse the calling test is marked failed but runs on
// with whatever c holds.
ParticleConfig burst() {
    ParticleConfig c;
    EXPECT_TRUE(parseParticlePlist(kBurst, "burst.plist", c));
    return c;
}

TEST(ParticlePlist, ReadsTheBurstFields) {
    const ParticleConfig c = burst();
    EXPECT_EQ(c.maxParticles, 40);
    EXPECT_FLOAT_EQ(c.duration, 0.1f);
    EXPECT_FLOAT_EQ(c.lifespan, 0.5f);
    EXPECT_FLOAT_EQ(c.angle, 90);
    EXPECT_FLOAT_EQ(c.speed, 200);
    EXPECT_FLOAT_EQ(c.gravityY, -100);
    EXPECT_FLOAT_EQ(c.startSize, 30);
    EXPECT_FLOAT_EQ(c.finishSize, 10);
    EXPECT_FLOAT_EQ(c.finishColor.a, 0);
    EXPECT_FLOAT_EQ(c.rotationEnd, 180);
    EXPECT_EQ(c.textureFileName, "spark.png");
    // Chosen from the pair of blend keys: 770 as source with 1 as destination.
    EXPECT_EQ(c.blend(), ParticleBlend::Additive);
    EXPECT_FLOAT_EQ(c.emissionRate(), 80);
}

TEST(ParticlePlist, RejectsWhatIsNoPlistAndSaysSo) {
    LogCapture capture;
    ParticleConfig c;
    EXPECT_FALSE(parseParticlePlist("not xml at all <", "bad.plist", c));
    // Well-formed markup is not enough: the root element here is html, not plist.
    EXPECT_FALSE(parseParticlePlist("<html><body/></html>", "page.plist", c));
    EXPECT_TRUE(capture.contains("bad.plist"));
    EXPECT_TRUE(capture.contains("page.plist"));
}

// Found by fuzzing: a count beyond the int range was cast (undefined), and a huge pool was
// reserved up front.
TEST(ParticlePlist, OutOfRangeCountsAreBoundedNotCast) {
    // Results stay within 0..MAX_PARTICLES: too large a value gives the maximum, a negative one or
    // nan gives 0. 2147483647 fits an int and is capped all the same, while 160 passes unchanged.
    struct Case {
        const char* value;
        int maxParticles;
    } cases[] = {{"1.68889e+37", MAX_PARTICLES},
                 {"-1e30", 0},
                 {"nan", 0},
                 {"2147483647", MAX_PARTICLES},
                 {"160", 160}};
    for (const Case& k : cases) {
        ParticleConfig c;
        std::string plist = std::string("<plist><dict><key>maxParticles</key><integer>") + k.value +
                            "</integer><key>emitterType</key><real>1e38</real></dict></plist>";
        ASSERT_TRUE(parseParticlePlist(plist, "counts.plist", c)) << k.value;
        EXPECT_EQ(c.maxParticles, k.maxParticles) << k.value;
        // No smaller cap applies to this field, so 1e38 stops at the largest int.
        EXPECT_EQ(c.emitterType, 2147483647) << k.value;
    }
}

TEST(ParticleEmitter, BurstEmitsMovesAndEnds) {
    ParticleEmitter e(burst(), 7);
    const float dt = 1.0f / 60;
    e.update(dt);
    // One frame already owes 80 / 60 = 1.33 particles, so at least one must be out.
    ASSERT_FALSE(e.particles().empty());
    for (int i = 0; i < 6; ++i) e.update(dt);  // past the 0.1 s duration
    EXPECT_FALSE(e.isActive());
    const int emitted = e.emittedTotal();
    // 80 per second for 0.1 s (give or take the frame that crossed the end).
    EXPECT_GE(emitted, 7);
    EXPECT_LE(emitted, 10);

    // Straight up at 200 with gravity -100: every particle has risen and slowed.
    for (const Particle& p : e.particles()) {
        // The cosine of 90 degrees is not exactly zero in floating point, hence the tolerance. The
        // strict comparisons that follow hold for the newest particle too, so it must already have
        // moved and aged.
        EXPECT_NEAR(p.x, 0, 1e-3);
        EXPECT_GT(p.y, 0);
        EXPECT_LT(p.vy, 200);
        EXPECT_LT(p.size, 30);
        EXPECT_LT(p.color.a, 1);
        EXPECT_GT(p.rotation, 0);
    }
    // The last particles live 0.5 s, about 30 frames. The limit of 60 makes a burst that never
    // ends fail the test instead of hanging it.
    for (int i = 0; i < 60 && !e.isFinished(); ++i) e.update(dt);
    EXPECT_TRUE(e.isFinished());
    EXPECT_EQ(e.emittedTotal(), emitted);
}

TEST(ParticleEmitter, NeverHoldsMoreThanMaxParticles) {
    ParticleConfig c = burst();
    // A negative duration means endless emission: the emitter is still active after 100 s and ends
    // only through stop().
    c.duration = -1;
    c.maxParticles = 5;
    c.lifespan = 10;
    c.emitterType = 0;
    ParticleEmitter e(c);
    // A rate of 0.5/s: one huge step must not emit more than the pool holds either.
    for (int i = 0; i < 100; ++i) e.update(1.0f);
    EXPECT_EQ(e.particles().size(), 5u);
    EXPECT_TRUE(e.isActive());
    e.stop();
    // 11 s outlasts the 10 s life of a particle emitted just before stop(), so the pool must have
    // emptied.
    for (int i = 0; i < 11; ++i) e.update(1.0f);
    EXPECT_TRUE(e.isFinished());
}

TEST(ParticleEmitter, SameSeedSameParticlesOtherSeedOthers) {
    ParticleConfig c = burst();
    c.angleVariance = 180;
    c.speedVariance = 50;
    c.sourceVarianceX = 20;
    // Returns a copy of the particles, since the emitter dies with the call. Five steps of 0.02 s
    // at 80 per second emit about 8.
    auto run = [&](uint32_t seed) {
        ParticleEmitter e(c, seed);
        for (int i = 0; i < 5; ++i) e.update(0.02f);
        return e.particles();
    };
    const auto a = run(42), b = run(42), other = run(43);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Exact equality on purpose: the same seed and the same steps must repeat bit for bit.
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        if (i < other.size() &&
            (std::fabs(a[i].x - other[i].x) > 1e-3f || std::fabs(a[i].y - other[i].y) > 1e-3f))
            differs = true;
    }
    EXPECT_TRUE(differs);
}

TEST(ParticleEmitter, FinishSizeMinusOneKeepsStartSize) {
    ParticleConfig c = burst();
    c.finishSize = -1;
    ParticleEmitter e(c);
    e.update(0.02f);
    // The first step emits 1.6 particles' worth, and this one ages them by 0.1 of their 0.5 s. If
    // -1 were taken as a real size, they would have shrunk to 30 - 31 * 0.2 = 23.8 or less.
    e.update(0.1f);
    ASSERT_FALSE(e.particles().empty());
    for (const Particle& p : e.particles()) EXPECT_FLOAT_EQ(p.size, 30);
}

}  // namespace
