// Pictures from outside: what Texture::createWithImageData decodes and what it refuses before
// the decoder sees it. The refusals are inputs fuzzing found (a hang, a leak, gigabyte
// allocations), rebuilt here from a real PNG.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/PictureFormat.h"
#include "engine/render/Texture.h"
#include "engine/services/FileUtils.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PictureFormat;
using engine::Texture;

class PictureBytes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir folder("lustrax-picture");
        Texture* t = Texture::createWithPixels(32, 24, std::vector<uint8_t>(32 * 24 * 4, 180));
        ASSERT_TRUE(t && t->savePng(folder / "p.png"));
        png = engine::FileUtils::getStringFromFile(folder / "p.png");
        engine::AutoreleasePool::shared().drain();
        ASSERT_GT(png.size(), 45u);
    }
    void TearDown() override { engine::AutoreleasePool::shared().drain(); }

    static std::string withBigEndian32(std::string bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
        return bytes;
    }

    static inline std::string png;
};

// The damaged GIF frame the fuzzer found (108 bytes).
const char BAD_FREE_GIF[] =
    "\x47\x49\x46\x38\x37\x61\x1a\x0a\x05\x09\x00\x05\x00\x2c\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04"
    "\x3b\x5f\x5f\x78\x47\x46\x32\x39\x38\x49\x30\x5f\x5f\x72\x69\x5f\x48\x39\x2d\x30\x5f\x5f\x5f\x38"
    "\x79\x76\x65\x48\x30\x5f\x30\x5f\x4e\x78\x5f\x72\x69\x5f\x48\x39\x2d\x78\x2d\x30\x5f\x5f\x78\x47"
    "\x49\x46\x38\x39\x32\x30\x5f\x5f\x72\x69\x5f\x48\x39\x2d\x30\x5f\x5f\x5f\x38\x79\x76\x65\x48\x30"
    "\x5f\x30\x5f\x4e\x78\x5f\x72\x69\x5f\x48\x30\x5f";

TEST_F(PictureBytes, AWholePngDecodes) {
    Texture* t = Texture::createWithImageData(png);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 32);
    EXPECT_EQ(t->getPixelsHigh(), 24);
    engine::PictureHeader h = engine::readPictureHeader(png);
    EXPECT_EQ(h.format, PictureFormat::Png);
    EXPECT_EQ(h.width, 32);
    EXPECT_EQ(h.height, 24);
}

TEST_F(PictureBytes, RefusesWhatWouldHangLeakOrAskForGigabytes) {
    // The chunk after IHDR (at 33) claiming a megabyte in a small file: libpng spun for minutes.
    std::string longChunk = withBigEndian32(png, 33, 0x00100006);
    // IHDR's width and height (at 16 and 20); the chunks stay whole.
    std::string huge = withBigEndian32(withBigEndian32(png, 16, 30000), 20, 30000);
    std::string cut = png.substr(0, png.size() - 12);  // no IEND: a download cut short
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"chunk longer than the file", longChunk},
        {"30000 x 30000 PNG", huge},
        {"PNG without its end", cut},
        {"SVG (its reader leaked)",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><rect/></svg>"},
        {"BMP claiming 8 GB",
         std::string("BMNGBMBMNGBMGL\n\x80\xcc\x82\x01\0\0\0GL\n\x80\xcc\x82\x01\0\0\0", 30)},
        {"JPEG frame of 65535 x 65535",
         std::string("\xff\xd8\xff\xc0\x00\x11\x08\xff\xff\xff\xff\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                     21)},
        {"GIF frame outside its screen",
         std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00", 23)},
        // Found by fuzzing: a frame whose LZW code size is 56 made SDL_image ask for 4 GB.
        {"GIF frame with an LZW code size of 56",
         std::string(
             "GIF87a\x1a\x0a\x05\x09\x00\x05\x08\x2c\x04\x04\x04\x04\x09\x00\x05\x04\x04\x38\x36\x61\x1a"
             "\x2b\x0a\x05\x09\x00\x05\x08\x2c\x04\x04\x04\xff\xd8\xff\xd0\xff\xd0\xff\x04\xd0\xff\xd0"
             "\xff\x09\x00\x05\xd0\xff\xd0\xff\x04\xd0\xff\x04\x04\xd0\x44\x3d",
             65)},
        {"bytes that are no picture (TGA would take them)", std::string(64, '\0')},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texture::createWithImageData(c.bytes), nullptr) << c.what;
        EXPECT_FALSE(engine::isAcceptablePicture(engine::readPictureHeader(c.bytes))) << c.what;
    }
}

TEST_F(PictureBytes, SizesComeFromEachFormatsHeader) {
    struct Case {
        const char* what;
        std::string bytes;
        PictureFormat format;
        int width, height;
    } cases[] = {
        {"JPEG", std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x00\x30\x00\x40", 17),
         PictureFormat::Jpeg, 64, 48},
        {"WebP (VP8X)", std::string("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0\x3f\0\0\x2f\0\0", 30),
         PictureFormat::Webp, 64, 48},
    };
    for (const Case& c : cases) {
        engine::PictureHeader h = engine::readPictureHeader(c.bytes);
        EXPECT_EQ(h.format, c.format) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_EQ(h.height, c.height) << c.what;
        EXPECT_TRUE(engine::isAcceptablePicture(h)) << c.what;
    }
}

// Found by fuzzing: SDL_image's GIF reader freed memory it never allocated on this damaged
// frame. A GIF is recognised but never decoded.
TEST_F(PictureBytes, AGifIsReadButNeverDecoded) {
    const std::string sound("GIF89a\x40\x00\x30\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x40\x00\x30\x00\x00\x02",
                            24);
    engine::PictureHeader h = engine::readPictureHeader(sound);
    EXPECT_EQ(h.format, PictureFormat::Gif);
    EXPECT_EQ(h.width, 64);
    EXPECT_EQ(h.height, 48);
    EXPECT_FALSE(engine::isAcceptablePicture(h));
    EXPECT_EQ(Texture::createWithImageData(sound), nullptr);
    const std::string badFree(BAD_FREE_GIF, sizeof BAD_FREE_GIF - 1);
    EXPECT_EQ(Texture::createWithImageData(badFree), nullptr);
}

}  // namespace
