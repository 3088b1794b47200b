// Header readers for PNG (IHDR), JPEG (the first start-of-frame marker) and GIF (the screen
// descriptor).
#include "engine/render/ImageSize.h"

#include <cstdint>

namespace engine {
namespace {

// Reads the declared pixel size from the first bytes of a PNG, JPEG or GIF without touching pixel
// data. The three format readers run in turn until one succeeds; each checks its signature and the
// length before indexing, because the byte helpers do no bounds check of their own. A reader
// writes the size just before returning true, so a failed read leaves the caller's value as it
// was.
unsigned byteAt(const std::string& b, size_t i) { return static_cast<uint8_t>(b[i]); }
unsigned be16(const std::string& b, size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
unsigned le16(const std::string& b, size_t i) { return byteAt(b, i) | byteAt(b, i + 1) << 8; }
uint32_t be32(const std::string& b, size_t i) { return uint32_t(be16(b, i)) << 16 | be16(b, i + 2); }

bool fromPng(const std::string& b, ImageSize& size) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach the end of the height: 8 of signature, 4 of chunk length, 4 of type, then 4
    // each for width and height.
    if (b.size() < 24 || b.compare(0, 8, kSignature, 8) != 0 || b.compare(12, 4, "IHDR") != 0) return false;
    uint32_t w = be32(b, 16), h = be32(b, 20);
    if (w > 0x7fffffff || h > 0x7fffffff) return false;
    size = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

bool fromJpeg(const std::string& b, ImageSize& size) {
    if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8) return false;
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (byteAt(b, i) != 0xFF) return false;
        unsigned marker = byteAt(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length
            i += 2;
            continue;
        }
        unsigned length = be16(b, i + 2);
        if (length < 2) return false;
        // Start of frame: every SOFn except DHT (C4), JPG (C8) and DAC (CC).
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The height sits at offset 5 and the width at offset 7, two bytes each, so the
            // segment must reach offset 9.
            if (i + 9 > b.size()) return false;
            size = {static_cast<int>(be16(b, i + 7)), static_cast<int>(be16(b, i + 5))};
            return true;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan data before any frame header
        // The length counts its own two bytes but not the marker's: with length 16 the next marker
        // is 18 bytes on.
        i += 2 + length;
    }
    return false;
}

bool fromGif(const std::string& b, ImageSize& size) {
    if (b.size() < 10 || (b.compare(0, 6, "GIF87a") != 0 && b.compare(0, 6, "GIF89a") != 0)) return false;
    size = {static_cast<int>(le16(b, 6)), static_cast<int>(le16(b, 8))};
    return true;
}

}  // namespace

bool readImageSize(const std::string& bytes, ImageSize& size) {
    return fromPng(bytes, size) || fromJpeg(bytes, size) || fromGif(bytes, size);
}

}  // namespace engine
