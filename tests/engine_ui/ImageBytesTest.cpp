// Embedded particle textures: base64 of gzip'd (or zlib'd, or plain) image bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/ui/ImageBytes.h"

namespace {

using namespace engine;

std::string encodeBase64(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// windowBits 15 + 16 writes a gzip header, 15 a zlib one.
std::string compress(const std::string& bytes, int windowBits) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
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

std::string samplePayload() {
    std::string s = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 5000; ++i) s += static_cast<char>(i * 7 % 251);
    return s;
}

TEST(ImageBytes, Base64RoundTripsAllTailLengthsAndIgnoresWhitespace) {
    for (std::string s : {"", "a", "ab", "abc", "abcd", "\xff\x00\x10"}) {
        std::string enc = encodeBase64(s);
        enc.insert(enc.size() / 2, "\n\t ");
        auto dec = decodeBase64(enc);
        ASSERT_TRUE(dec.has_value());
        EXPECT_EQ(*dec, s);
    }
}

TEST(ImageBytes, Base64RejectsForeignCharacters) {
    EXPECT_FALSE(decodeBase64("QUJD*RA==").has_value());
    EXPECT_FALSE(decodeBase64("QQ==QQ").has_value());  // data after padding
}

TEST(ImageBytes, GzipZlibAndPlainPayloadsDecode) {
    const std::string payload = samplePayload();
    for (int bits : {15 + 16, 15}) {
        auto out = decodeEmbeddedImage(encodeBase64(compress(payload, bits)));
        ASSERT_TRUE(out.has_value()) << bits;
        EXPECT_EQ(*out, payload);
    }
    auto plain = decodeEmbeddedImage(encodeBase64(payload));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, payload);
}

TEST(ImageBytes, CorruptOrTruncatedGzipFails) {
    std::string gz = compress(samplePayload(), 15 + 16);
    std::string truncated = gz.substr(0, gz.size() / 2);
    EXPECT_FALSE(inflateIfCompressed(truncated).has_value());
    std::string corrupt = gz;
    for (size_t i = 12; i < 40 && i < corrupt.size(); ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
    EXPECT_FALSE(inflateIfCompressed(corrupt).has_value());
    EXPECT_FALSE(decodeEmbeddedImage("").has_value());
}

TEST(ImageBytes, OutputLimitStopsDecompressionBombs) {
    const std::string zeros(1 << 20, '\0');
    const std::string gz = compress(zeros, 15 + 16);
    EXPECT_FALSE(inflateIfCompressed(gz, 1000).has_value());
    auto full = inflateIfCompressed(gz);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), zeros.size());
}

}  // namespace
