// readImageSize: the sizes PNG, JPEG and GIF headers declare, and refusals of other or cut-off
// bytes, without decoding anything.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/ImageSize.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(ImageSizeTest, HeadersDeclareTheirSize) {
    const std::string png = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                   'I',  'H', 'D', 'R', 0,    0,    0x01, 0x2c, 0, 0, 0, 0xc8});
    // JPEG: SOI, an APP0 segment of 16 bytes, then the baseline frame header.
    std::string jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}) + std::string(14, 'j') +
                       bytes({0xFF, 0xC0, 0, 17, 8, 0x01, 0xe0, 0x02, 0x80});
    const std::string gif = std::string("GIF89a") + bytes({0x40, 0x01, 0xf0, 0x00});
    struct Case {
        std::string data;
        int width, height;
    };
    for (const Case& c : {Case{png, 300, 200}, Case{jpeg, 640, 480}, Case{gif, 320, 240}}) {
        engine::ImageSize size;
        ASSERT_TRUE(engine::readImageSize(c.data, size)) << c.width;
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST(ImageSizeTest, OtherOrCutOffBytesAreRefused) {
    const std::string refused[] = {
        "",
        "<html>",
        "\x89PNG\r\n\x1a\n",
        std::string("GIF89a", 6),
        bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'}),     // segment longer than the bytes
        bytes({0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0, 0}),     // scan data before any frame
        bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0}),  // a length below its own two bytes
    };
    for (const std::string& data : refused) {
        engine::ImageSize size;
        EXPECT_FALSE(engine::readImageSize(data, size)) << data.size() << " bytes";
    }
}

}  // namespace
