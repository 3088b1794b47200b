// Test-side encoders for embedded images: the reverse of engine/ui/ImageBytes.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace uitest {

// Packs raw bytes into the text form that embedded images have: one function deflates them into a
// gzip or zlib stream, the other writes bytes as padded base64. Tests chain the two, compressing
// first.
inline std::string encodeBase64(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Fewer than six bits are left over between bytes, so older bits may fall off the top. "a"
        // (0x61) gives Y, keeps the bits 01, and ends as "YQ==".
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += abc[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += abc[(acc << (6 - bits)) & 63];
    while (out.size() % 4) out += '=';
    return out;
}

// windowBits 15 + 16 writes a gzip header, 15 a zlib one.
inline std::string compress(const std::string& bytes, int windowBits) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the worst case, so a single deflate call with Z_FINISH can end the
    // stream.
    std::string out(deflateBound(&zs, bytes.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace uitest
