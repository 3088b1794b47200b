// The simulation behind ParticleSystem, free of nodes and drawing: gravity-mode emission and
// motion, deterministic for a given seed.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui/ParticleConfig.h"

namespace engine {

struct Particle {
    float x = 0, y = 0;  // relative to the emitter, in the system node's space
    float vx = 0, vy = 0;
    float radialAccel = 0, tangentialAccel = 0;
    ParticleColor color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;  // degrees, clockwise
    float timeToLive = 0;
};

class ParticleEmitter {
public:
    explicit ParticleEmitter(const ParticleConfig& config, uint32_t seed = 1);

    void setSeed(uint32_t seed);
    // Advances by dt seconds: ages and moves the living particles, then emits new ones while
    // the emitter is active.
    void update(float dt);
    // Stops emitting; living particles finish their lives.
    void stop() { active_ = false; }
    void reset();

    bool isActive() const { return active_; }
    // Not emitting and no particle left.
    bool isFinished() const { return !active_ && particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    const ParticleConfig& config() const { return config_; }
    int emittedTotal() const { return emittedTotal_; }

private:
    float random11();  // uniform in [-1, 1]
    void emitOne();

    ParticleConfig config_;
    std::vector<Particle> particles_;
    uint64_t rng_ = 1;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    bool active_ = true;
    int emittedTotal_ = 0;
};

}  // namespace engine
