// The pixel size an encoded image declares in its header, read without decoding it, so that a
// picture from outside can be refused before its pixels are allocated.
#pragma once
#include <string>

namespace engine {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// PNG, JPEG and GIF headers. False when the bytes are none of these or the header is cut off.
bool readImageSize(const std::string& bytes, ImageSize& size);

}  // namespace engine
