// Picture signatures and the header sizes of PNG, JPEG, GIF and WebP.
#include "engine/render/PictureFormat.h"

#include <cstdint>

namespace engine {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

unsigned byteAt(std::string_view bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }

std::uint32_t bigEndian32(std::string_view b, size_t at) {
    return byteAt(b, at) << 24 | byteAt(b, at + 1) << 16 | byteAt(b, at + 2) << 8 | byteAt(b, at + 3);
}
unsigned bigEndian16(std::string_view b, size_t at) { return byteAt(b, at) << 8 | byteAt(b, at + 1); }
unsigned littleEndian16(std::string_view b, size_t at) { return byteAt(b, at) | byteAt(b, at + 1) << 8; }

const std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

PictureHeader png(std::string_view b) {
    // Every chunk (length, type, data, CRC) inside the bytes up to IEND; IHDR first.
    PictureHeader h;
    size_t at = PNG_SIGNATURE.size();
    if (b.size() < at + 25 || b.substr(at + 4, 4) != "IHDR") return h;
    std::uint32_t width = bigEndian32(b, at + 8), height = bigEndian32(b, at + 12);
    while (b.size() - at >= 12) {
        std::uint32_t length = bigEndian32(b, at);
        if (length > b.size() - at - 12) return h;
        if (b.substr(at + 4, 4) == "IEND") {
            if (width > 0x7fffffff || height > 0x7fffffff) return h;
            return {PictureFormat::Png, static_cast<int>(width), static_cast<int>(height)};
        }
        at += 12 + static_cast<size_t>(length);
    }
    return h;
}

PictureHeader jpeg(std::string_view b) {
    // Markers up to the first start of frame (SOF0..SOF15 but DHT, JPG and DAC).
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (byteAt(b, at) != 0xFF) return {};
        unsigned marker = byteAt(b, at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        unsigned length = bigEndian16(b, at + 2);
        if (length < 2) return {};
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (at + 9 > b.size()) return {};
            return {PictureFormat::Jpeg, static_cast<int>(bigEndian16(b, at + 7)),
                    static_cast<int>(bigEndian16(b, at + 5))};
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // no frame before the data
        at += 2 + length;
    }
    return {};
}

PictureHeader gif(std::string_view b) {
    // The logical screen; SDL_image decodes the first frame, which must lie inside it and have a
    // sound code size.
    if (b.size() < 13) return {};
    int width = static_cast<int>(littleEndian16(b, 6)), height = static_cast<int>(littleEndian16(b, 8));
    size_t at = 13;
    if (byteAt(b, 10) & 0x80) at += 3u << ((byteAt(b, 10) & 7) + 1);
    while (at < b.size()) {
        unsigned kind = byteAt(b, at);
        if (kind == 0x2C) {
            if (at + 10 > b.size()) return {};
            unsigned right = littleEndian16(b, at + 1) + littleEndian16(b, at + 5);
            unsigned bottom = littleEndian16(b, at + 3) + littleEndian16(b, at + 7);
            if (right > unsigned(width) || bottom > unsigned(height)) return {};
            // The frame's LZW code size, after its own colour table: SDL_image takes any byte
            // there, and one above 12 has it ask for gigabytes. GIF allows 2 to 8.
            size_t data = at + 10;
            if (byteAt(b, at + 9) & 0x80) data += 3u << ((byteAt(b, at + 9) & 7) + 1);
            if (data >= b.size() || byteAt(b, data) < 2 || byteAt(b, data) > 8) return {};
            return {PictureFormat::Gif, width, height};
        }
        if (kind != 0x21 || at + 2 >= b.size()) return {};
        at += 2;  // an extension: sub-blocks up to the empty one
        while (at < b.size() && byteAt(b, at) != 0) at += 1 + byteAt(b, at);
        ++at;
    }
    return {};
}

PictureHeader webp(std::string_view b) {
    if (b.size() < 30) return {};
    std::string_view chunk = b.substr(12, 4);
    if (chunk == "VP8X") {
        int width = static_cast<int>((byteAt(b, 24) | byteAt(b, 25) << 8 | byteAt(b, 26) << 16) + 1);
        int height = static_cast<int>((byteAt(b, 27) | byteAt(b, 28) << 8 | byteAt(b, 29) << 16) + 1);
        return {PictureFormat::Webp, width, height};
    }
    if (chunk == "VP8 ") {
        return {PictureFormat::Webp, static_cast<int>(littleEndian16(b, 26) & 0x3FFF),
                static_cast<int>(littleEndian16(b, 28) & 0x3FFF)};
    }
    if (chunk == "VP8L" && byteAt(b, 20) == 0x2F) {
        std::uint32_t bits =
            byteAt(b, 21) | byteAt(b, 22) << 8 | byteAt(b, 23) << 16 | std::uint32_t(byteAt(b, 24)) << 24;
        return {PictureFormat::Webp, static_cast<int>((bits & 0x3FFF) + 1),
                static_cast<int>(((bits >> 14) & 0x3FFF) + 1)};
    }
    return {};
}

}  // namespace

PictureHeader readPictureHeader(std::string_view bytes) {
    if (startsWith(bytes, PNG_SIGNATURE)) return png(bytes);
    if (startsWith(bytes, "\xff\xd8\xff")) return jpeg(bytes);
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return gif(bytes);
    if (startsWith(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return webp(bytes);
    return {};
}

bool isAcceptablePicture(const PictureHeader& header) {
    // GIF is recognised but not decoded: SDL_image 2.6's GIF reader frees memory it never
    // allocated on some damaged frames, which a header check cannot rule out.
    if (header.format == PictureFormat::Gif) return false;
    return header.format != PictureFormat::None && header.width > 0 && header.height > 0 &&
           header.width <= MAX_PICTURE_SIDE && header.height <= MAX_PICTURE_SIDE;
}

}  // namespace engine
