// ParticleSystem: loading the file and its texture, stepping the emitter, drawing the quads.
#include "engine/ui/ParticleSystem.h"

#include <cmath>
#include <random>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/ImageBytes.h"

namespace engine {

namespace {

// Turns a particle file into a node that simulates and draws itself. Creation resolves the path,
// parses the settings, finds a texture and builds a ParticleEmitter with the next seed from a
// shared counter. From then on update steps the emitter and may take the node out of its parent,
// while draw only reads the particles and builds one textured quad for each visible one. The
// emitter exists only after initWithConfig, and the other methods use it unchecked.
uint32_t& nextSeed() {
    // Starts at random on first use; the returned reference lets setNextSeed overwrite it and
    // initWithConfig advance it.
    static uint32_t seed = std::random_device{}();
    return seed;
}

// The file's texture: textureFileName next to the plist (or on the search paths), else the
// embedded image data; nullptr when neither gives a picture.
Texture* loadTexture(const ParticleConfig& config, const std::string& plistPath) {
    auto& cache = TextureCache::getInstance();
    if (!config.textureFileName.empty()) {
        // For "fx/fire.plist" and "spark.png" this gives "fx/spark.png"; a path without a slash
        // leaves the name as it is.
        const size_t slash = plistPath.find_last_of('/');
        const std::string besidePlist = slash == std::string::npos
                                            ? config.textureFileName
                                            : plistPath.substr(0, slash + 1) + config.textureFileName;
        // The file beside the plist wins over one of the same name on the search paths. If a
        // candidate exists but does not load, the next is tried, then the embedded data.
        for (const std::string& candidate : {besidePlist, config.textureFileName}) {
            if (!FileUtils::fullPathForFilename(candidate).empty()) {
                if (Texture* t = cache.addImage(candidate)) return t;
            }
        }
    }
    if (config.textureImageData.empty()) return nullptr;
    // The suffix keeps this entry apart from the plist's own path, and lets later systems from the
    // same plist reuse the decoded texture.
    const std::string key = plistPath + "#textureImageData";
    if (Texture* t = cache.getTextureForKey(key)) return t;
    auto bytes = decodeEmbeddedImage(config.textureImageData);
    Texture* t = bytes ? Texture::createWithImageData(*bytes) : nullptr;
    if (!t) {
        log("ParticleSystem: %s: the embedded texture cannot be decoded", plistPath.c_str());
        return nullptr;
    }
    return cache.addTexture(key, t);
}

}  // namespace

// After setNextSeed(5) the following systems get 5, 6 and 7.
void ParticleSystem::setNextSeed(uint32_t seed) { nextSeed() = seed; }

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    const std::string path = FileUtils::fullPathForFilename(plistFile);
    if (path.empty()) {
        log("ParticleSystem: %s not found", plistFile.c_str());
        return nullptr;
    }
    ParticleConfig config;
    if (!parseParticlePlist(FileUtils::getStringFromFile(path), plistFile, config)) return nullptr;
    Texture* texture = loadTexture(config, path);
    // A missing texture is not a failure: the null pointer is passed on and the system is still
    // created.
    if (!texture)
        log("ParticleSystem: %s has no usable texture; particles are plain squares", plistFile.c_str());
    return createWithConfig(config, texture);
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config, Texture* texture) {
    return makeAutoreleased(new ParticleSystem,
                            [&](ParticleSystem* p) { return p->initWithConfig(config, texture); });
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config, Texture* texture) {
    if (!Node::init()) return false;
    emitter_ = std::make_unique<ParticleEmitter>(config, nextSeed()++);
    texture_ = texture;
    return true;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    emitter_->update(dt);
    if (!emitter_->particles().empty() || !emitter_->isFinished()) markRedraw();
    // With a negative duration the emitter stays active until stopSystem, so auto-remove waits for
    // that call and for the last particle.
    if (autoRemove_ && emitter_->isFinished() && getParent()) {
        // Kept until the end of the frame: the scheduler is still inside this call.
        retain();
        autorelease();
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const DrawState& state) {
    const auto& particles = emitter_->particles();
    if (particles.empty() || state.opacity == 0) return;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    vertices.reserve(particles.size() * 4);
    indices.reserve(particles.size() * 6);
    const float opacity = state.opacity / 255.0f;
    for (const Particle& p : particles) {
        const float half = p.size / 2;
        // Particles shrunk to nothing add no vertices, which is why the index base below comes
        // from the vertex count and not from the particle number.
        if (half <= 0) continue;
        const float rad = -p.rotation * 3.14159265f / 180;  // clockwise in a y-up space
        const float c = std::cos(rad), s = std::sin(rad);
        // Particle alpha and node opacity multiply: 0.5 at opacity 128 gives 64.
        const Color4B color(uint8_t(p.color.r * state.color.r), uint8_t(p.color.g * state.color.g),
                            uint8_t(p.color.b * state.color.b), uint8_t(p.color.a * opacity * 255));
        const Vec2 corners[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        // v runs downwards in the image, so the lower corners take 1 and the picture stands
        // upright.
        const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const int base = static_cast<int>(vertices.size());
        for (int k = 0; k < 4; ++k) {
            // The corner is turned about the particle's centre first, then moved to its position,
            // and only then put through the node's transform.
            const Vec2 local(p.x + corners[k].x * c - corners[k].y * s,
                             p.y + corners[k].x * s + corners[k].y * c);
            vertices.push_back({state.transform.apply(local), color, uvs[k]});
        }
        // Two triangles share the diagonal 0-2; the second quad, with base 4, gets 4, 5, 6, 4, 6,
        // 7.
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
    const BlendMode previous = renderer.blendMode();
    // Additive replaces only ordinary blending, so another mode already set on the renderer is
    // kept. The previous mode is put back after drawing, so later nodes are unaffected.
    if (previous == BlendMode::Blend && emitter_->config().blend() == ParticleBlend::Additive)
        renderer.setBlendMode(BlendMode::Add);
    renderer.drawTriangles(texture_.get(), vertices, indices);
    renderer.setBlendMode(previous);
}

}  // namespace engine
