// Pictures from the network: any bytes as a downloaded player picture or an embedded particle
// texture, decoded into a texture the way the engine does it (SDL_image from memory), plus the
// base64 and gzip/zlib step the embedded ones go through first.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/ImageBytes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (engine::Texture* texture = engine::Texture::createWithImageData(bytes)) {
        size_t expected = size_t(texture->getPixelsWide()) * size_t(texture->getPixelsHigh()) * 4;
        if (texture->getPixels().size() != expected) __builtin_trap();
    }
    // The same bytes as the text of an embedded picture, and inflated with a small limit.
    if (auto decoded = engine::decodeEmbeddedImage(std::string_view(bytes)))
        engine::Texture::createWithImageData(*decoded);
    engine::inflateIfCompressed(bytes, 1u << 20);
    engine::AutoreleasePool::shared().drain();
    return 0;
}
