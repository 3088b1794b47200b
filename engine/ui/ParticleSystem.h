// ParticleSystem: a node that runs a particle file (ParticleConfig) and draws every particle as
// a coloured, rotated square of the file's texture. Particles move with the node. With
// auto-remove on, the node leaves its parent once the burst has ended and the last particle died.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/ParticleEmitter.h"

namespace engine {

class ParticleSystem : public Node {
public:
    // The plist through FileUtils; nullptr (logged) when it is missing or no particle file.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithConfig(const ParticleConfig& config, Texture* texture);
    bool initWithConfig(const ParticleConfig& config, Texture* texture);

    // Seeds of the systems created from now on (tests make runs repeatable with this).
    static void setNextSeed(uint32_t seed);
    void setSeed(uint32_t seed) { emitter_->setSeed(seed); }

    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    void stopSystem() { emitter_->stop(); }
    void resetSystem() { emitter_->reset(); }
    bool isActive() const { return emitter_->isActive(); }
    size_t getParticleCount() const { return emitter_->particles().size(); }
    const ParticleEmitter& emitter() const { return *emitter_; }
    Texture* getTexture() const { return texture_.get(); }
    void setTexture(Texture* texture) {
        markRedraw();
        texture_ = texture;
    }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    ParticleSystem() = default;

private:
    std::unique_ptr<ParticleEmitter> emitter_;
    RefPtr<Texture> texture_;
    bool autoRemove_ = false;
};

}  // namespace engine
