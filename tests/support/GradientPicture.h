// A 64x48 picture with soft colour gradients, fully opaque; `holeAtCorner` makes its top-left texel
// transparent, so that it is drawn blended. For the tests of opaque pictures drawn unblended.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/Texture.h"

namespace testsupport {

inline engine::Texture* gradientPicture(bool holeAtCorner) {
    std::vector<uint8_t> rgba(64 * 48 * 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &rgba[(std::size_t(y) * 64 + x) * 4];
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(255 - y * 5);
            p[2] = uint8_t((x * y) % 256);
            p[3] = 255;
        }
    if (holeAtCorner) rgba[3] = 0;
    return engine::Texture::createWithPixels(64, 48, std::move(rgba));
}

}  // namespace testsupport
