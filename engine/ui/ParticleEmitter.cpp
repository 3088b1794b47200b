// Gravity-mode particle simulation.
#include "engine/ui/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Simulates one particle effect as a pool of at most maxParticles entries. Each update ages and
// moves the living particles, erases the dead and then, while the emitter is active, turns elapsed
// time into new ones. A new particle draws its random values once and stores per-second changes
// for colour, size and rotation, so later steps only add them. All randomness comes from one
// generator state, so equal seeds, settings and time steps give equal runs.
constexpr float kPi = 3.14159265358979f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Reserving the whole pool means emission does not reallocate, as update stops at maxParticles.
// The count must not be negative here.
ParticleEmitter::ParticleEmitter(const ParticleConfig& config, uint32_t seed) : config_(config) {
    setSeed(seed);
    particles_.reserve(static_cast<size_t>(config_.maxParticles));
}

void ParticleEmitter::setSeed(uint32_t seed) { rng_ = 0x9E3779B97F4A7C15ull ^ seed; }

// The generator is not rewound, so the next run differs from the last; call setSeed as well to
// repeat one.
void ParticleEmitter::reset() {
    particles_.clear();
    elapsed_ = 0;
    emitCounter_ = 0;
    active_ = true;
    emittedTotal_ = 0;
}

float ParticleEmitter::random11() {
    // splitmix64: the same sequence on every platform and standard library.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly and become a fraction in [0, 1), then [-1, 1]: a
    // shifted value of 2^52 is 0.5 and gives 0.
    return static_cast<float>(static_cast<double>(z >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0);
}

// The order of the random draws is part of the result: adding, dropping or moving one changes
// every later value for a given seed.
void ParticleEmitter::emitOne() {
    const ParticleConfig& c = config_;
    Particle p;
    p.x = c.sourceVarianceX * random11();
    p.y = c.sourceVarianceY * random11();
    p.timeToLive = std::max(0.0f, c.lifespan + c.lifespanVariance * random11());

    auto colour = [&](const ParticleColor& base, const ParticleColor& var) {
        // Braces guarantee left-to-right evaluation, so red, green, blue and alpha take their
        // draws in the same order on every compiler.
        return ParticleColor{clamp01(base.r + var.r * random11()), clamp01(base.g + var.g * random11()),
                             clamp01(base.b + var.b * random11()), clamp01(base.a + var.a * random11())};
    };
    const ParticleColor start = colour(c.startColor, c.startColorVariance);
    const ParticleColor end = colour(c.finishColor, c.finishColorVariance);
    p.color = start;
    // Keeps the divisions below defined for a particle born with no time to live; the next update
    // erases it.
    const float life = p.timeToLive > 0 ? p.timeToLive : 1.0f;
    // Change per second: alpha going from 1 to 0 over 2 s is -0.5.
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    p.size = std::max(0.0f, c.startSize + c.startSizeVariance * random11());
    if (c.finishSize < 0) {
        p.deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, c.finishSize + c.finishSizeVariance * random11());
        p.deltaSize = (endSize - p.size) / life;
    }

    const float rotStart = c.rotationStart + c.rotationStartVariance * random11();
    const float rotEnd = c.rotationEnd + c.rotationEndVariance * random11();
    p.rotation = rotStart;
    p.deltaRotation = (rotEnd - rotStart) / life;

    const float angle = (c.angle + c.angleVariance * random11()) * kPi / 180.0f;
    const float speed = c.speed + c.speedVariance * random11();
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.radialAccel = c.radialAccel + c.radialAccelVariance * random11();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * random11();

    particles_.push_back(p);
    ++emittedTotal_;
}

void ParticleEmitter::update(float dt) {
    if (dt <= 0) return;
    for (Particle& p : particles_) {
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) continue;
        float rx = 0, ry = 0;
        // A particle exactly at the centre has no outward direction, so only gravity acts on it.
        const float len = std::sqrt(p.x * p.x + p.y * p.y);
        if (len > 0) {
            rx = p.x / len;
            ry = p.y / len;
        }
        // The tangent is the outward direction turned a quarter counter-clockwise: (1, 0) becomes
        // (0, 1).
        const float tx = -ry * p.tangentialAccel;
        const float ty = rx * p.tangentialAccel;
        const float ax = rx * p.radialAccel + tx + config_.gravityX;
        const float ay = ry * p.radialAccel + ty + config_.gravityY;
        p.vx += ax * dt;
        p.vy += ay * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.color.r = clamp01(p.color.r + p.deltaColor.r * dt);
        p.color.g = clamp01(p.color.g + p.deltaColor.g * dt);
        p.color.b = clamp01(p.color.b + p.deltaColor.b * dt);
        p.color.a = clamp01(p.color.a + p.deltaColor.a * dt);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= 0; });

    if (!active_) return;
    const float rate = config_.emissionRate();
    if (rate > 0) {
        // Burst files give a very high rate: several particles are emitted in one frame.
        emitCounter_ += dt * rate;
        // Fractions carry over: 200 per second at 1/60 s adds 3.33, so three are emitted and 0.33
        // waits.
        while (emitCounter_ >= 1.0f && static_cast<int>(particles_.size()) < config_.maxParticles) {
            emitOne();
            emitCounter_ -= 1.0f;
        }
        // While the pool is full the debt is held at one particle, so no backlog bursts out once
        // room appears.
        if (static_cast<int>(particles_.size()) >= config_.maxParticles)
            emitCounter_ = std::min(emitCounter_, 1.0f);
    }
    elapsed_ += dt;
    // A negative duration never ends. Zero ends after the first step, which has already emitted
    // its share.
    if (config_.duration >= 0 && elapsed_ >= config_.duration) active_ = false;
}

}  // namespace engine
