// Base64 and gzip/zlib decoding for embedded images (zlib does the inflating).
#include "engine/ui/ImageBytes.h"

#include <zlib.h>

#include <cstdint>

namespace engine {

// Turns base64 text into image bytes in two steps. decodeEmbeddedImage passes the text to
// decodeBase64 and hands the result to inflateIfCompressed, which unpacks gzip or zlib data and
// returns other bytes unchanged. A failure in either step comes back as nullopt, and the functions
// share no state.
std::optional<std::string> decodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = value(c);
        if (v < 0 || padding) return std::nullopt;
        // Only the low `bits` bits of acc are still pending; older ones shift out at the top
        // unused. For "TW" the values 19 and 22 give 1238, and 1238 >> 4 is 77, 'M', with 4 bits
        // left over.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // Fewer than 8 leftover bits are dropped, so "TQ" and "TQ==" both decode to "M".
    return out;
}

std::optional<std::string> inflateIfCompressed(const std::string& bytes, size_t limit) {
    const bool gzip = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
                      static_cast<unsigned char>(bytes[1]) == 0x8B;
    // A zlib header has 8 (deflate) in its low four bits and, read as a big-endian 16-bit number,
    // is a multiple of 31: 0x78 0x9C is 30876 = 31 * 996.
    const bool zlib =
        bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) & 0x0F) == 8 &&
        ((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1])) % 31 == 0;
    if (!gzip && !zlib) return bytes;

    z_stream zs{};
    // 32 + MAX_WBITS: accept both the gzip and the zlib header.
    if (inflateInit2(&zs, 32 + MAX_WBITS) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            return std::nullopt;
        }
        out.append(chunk, sizeof chunk - zs.avail_out);
        // A completely filled chunk may mean that output is still pending, so running out of input
        // counts as truncation only when the chunk has room left.
        if (out.size() > limit || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) {
            // Over the limit, or the input ended before the stream did.
            inflateEnd(&zs);
            return std::nullopt;
        }
    }
    inflateEnd(&zs);
    return out;
}

std::optional<std::string> decodeEmbeddedImage(std::string_view base64) {
    auto raw = decodeBase64(base64);
    // Blank text decodes to an empty string, which is a failure here because there is no image in
    // it.
    if (!raw || raw->empty()) return std::nullopt;
    return inflateIfCompressed(*raw);
}

}  // namespace engine
