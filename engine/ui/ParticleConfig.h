// A particle effect as the common particle editors save it (an Apple XML property list), reduced
// to what a gravity-mode burst uses.
#pragma once
#include <string>

namespace engine {

struct ParticleColor {
    float r = 1, g = 1, b = 1, a = 1;  // 0..1
};

enum class ParticleBlend { Normal, Additive };

// The most particles one system keeps alive; a file asking for more gets this many.
constexpr int MAX_PARTICLES = 10000;

struct ParticleConfig {
    int maxParticles = 0;
    float duration = -1;  // seconds; -1 emits for ever
    float lifespan = 1, lifespanVariance = 0;
    float angle = 0, angleVariance = 0;  // degrees, 0 = right, counter-clockwise
    float speed = 0, speedVariance = 0;
    float gravityX = 0, gravityY = 0;
    float radialAccel = 0, radialAccelVariance = 0;
    float tangentialAccel = 0, tangentialAccelVariance = 0;
    float startSize = 0, startSizeVariance = 0;
    float finishSize = -1, finishSizeVariance = 0;  // -1: keep the start size
    ParticleColor startColor, startColorVariance{0, 0, 0, 0};
    ParticleColor finishColor, finishColorVariance{0, 0, 0, 0};
    float rotationStart = 0, rotationStartVariance = 0;
    float rotationEnd = 0, rotationEndVariance = 0;
    float sourceVarianceX = 0, sourceVarianceY = 0;
    int emitterType = 0;                            // only 0 (gravity) is simulated
    int blendSource = 770, blendDestination = 771;  // GL blend factors as saved by the editors
    std::string textureFileName;                    // as written in the file
    std::string textureImageData;                   // base64, usually of a gzip'd image; may be empty

    // Particles emitted per second: the whole pool over one lifespan.
    float emissionRate() const;
    ParticleBlend blend() const;
};

// Parses the property list text. False (and a log line naming `source`) when it is no plist
// dictionary; unknown keys are ignored, missing ones keep their defaults.
bool parseParticlePlist(const std::string& xml, const std::string& source, ParticleConfig& out);

}  // namespace engine
