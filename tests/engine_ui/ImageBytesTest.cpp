// Embedded particle textures: base64 of gzip'd (or zlib'd, or plain) image bytes.
#include <gtest/gtest.h>

#include "engine/ui/ImageBytes.h"
#include "tests/engine_ui/Encoding.h"

namespace {

using namespace engine;
using uitest::compress;
using uitest::encodeBase64;

// Sends known bytes through the test encoders and expects the engine's decoders to return them
// unchanged. Damaged, foreign or oversized input must come back as an empty optional instead of
// partial data. The sample payload is a PNG signature followed by a repeating byte pattern, so it
// compresses well but is no real picture.
std::string samplePayload() {
    std::string s = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 5000; ++i) s += static_cast<char>(i * 7 % 251);
    return s;
}

TEST(ImageBytes, Base64RoundTripsAllTailLengthsAndIgnoresWhitespace) {
    for (std::string s : {"", "a", "ab", "abc", "abcd", "\xff\x00\x10"}) {
        std::string enc = encodeBase64(s);
        // The whitespace goes into the middle: "YWJj" is split after "YW". For the empty string
        // the input is whitespace alone, which must decode to an empty value and not fail.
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
    // The payload starts with the PNG signature, not a compression header, so it must pass through
    // as it is.
    auto plain = decodeEmbeddedImage(encodeBase64(payload));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, payload);
}

TEST(ImageBytes, CorruptOrTruncatedGzipFails) {
    std::string gz = compress(samplePayload(), 15 + 16);
    std::string truncated = gz.substr(0, gz.size() / 2);
    EXPECT_FALSE(inflateIfCompressed(truncated).has_value());
    std::string corrupt = gz;
    // Starts at byte 12, past the ten-byte gzip header, so the data is still recognised as gzip
    // and the failure has to come from inflating it.
    for (size_t i = 12; i < 40 && i < corrupt.size(); ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
    EXPECT_FALSE(inflateIfCompressed(corrupt).has_value());
    EXPECT_FALSE(decodeEmbeddedImage("").has_value());
}

TEST(ImageBytes, OutputLimitStopsDecompressionBombs) {
    const std::string zeros(1 << 20, '\0');
    const std::string gz = compress(zeros, 15 + 16);
    // One MiB of zeros goes far past a limit of 1,000 bytes. The second call shows that the
    // default limit leaves room for the same data.
    EXPECT_FALSE(inflateIfCompressed(gz, 1000).has_value());
    auto full = inflateIfCompressed(gz);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), zeros.size());
}

}  // namespace
