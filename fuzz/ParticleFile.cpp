// The particle file reader: any text as a particle file, its embedded picture decoded as the
// game does it, and the burst simulated for two seconds whatever numbers the file holds.
#include <cstdint>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/ImageBytes.h"
#include "engine/ui/ParticleConfig.h"
#include "engine/ui/ParticleEmitter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::ParticleConfig config;
    if (!engine::parseParticlePlist(text, "fuzz.plist", config)) return 0;
    if (!config.textureImageData.empty()) {
        if (auto bytes = engine::decodeEmbeddedImage(config.textureImageData))
            engine::Texture::createWithImageData(*bytes);
    }
    engine::ParticleEmitter emitter(config, 7);
    for (int frame = 0; frame < 20; ++frame) emitter.update(0.1f);
    emitter.stop();
    emitter.update(0.1f);
    engine::AutoreleasePool::shared().drain();
    return 0;
}
