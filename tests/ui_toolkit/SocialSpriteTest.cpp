// SocialSprite against a real HTTP server on 127.0.0.1: the fixed display size, pictures that
// arrive after their sprite has left or died, hostile replies (not a picture, a forged huge
// header, a body beyond the byte limit, an error status, addresses that are not http or https),
// and the address request of createWithDownloadUrl.
#include <gtest/gtest.h>

#include <string>

#include "ToolkitFixture.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "ui/SocialSprite.h"

using testsupport::TestHttpReply;
using testsupport::TestHttpServer;

namespace {

// Found through the search path that the fixture sets in open(), so sprites can use it once SetUp
// has run.
const char* kPlaceholder = "Images/MainMenu/placeholder.png";

// Makes a real PNG by saving a texture and reading the file back. The pixels are four bytes each,
// all 180; the tests tell pictures apart by size, not by content.
std::string pngBytes(int width, int height) {
    // One folder serves all calls, and the size is part of the file name, so pictures of different
    // sizes do not overwrite each other.
    static const testsupport::TempDir dir("lustrax-ui-toolkit");
    engine::Texture* texture = engine::Texture::createWithPixels(
        width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 180));
    const std::string path = dir / ("p" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    EXPECT_TRUE(texture && texture->savePng(path));
    return testsupport::readAll(path);
}

// A real PNG whose header claims another size (the picture is refused before it is decoded).
std::string forgedPng(uint32_t width, uint32_t height) {
    // In a PNG the width is the four bytes from offset 16 and the height the four from 20, highest
    // byte first: 4096 is written as 00 00 10 00. The header's checksum is not renewed, which does
    // not matter because the size is refused before decoding.
    std::string bytes = pngBytes(8, 8);
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return bytes;
}

// The type is image/png whatever the body holds, so a reply that is no picture has to be
// recognised by its bytes.
TestHttpReply picture(const std::string& body, int status = 200, int delayMs = 0) {
    TestHttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "image/png";
    reply.delayMs = delayMs;
    return reply;
}

class SocialSpriteTest : public toolkittest::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        // Closing the app first cancels the requests and shuts the HTTP client down while the
        // server is still there to answer; the server stops after that.
        ToolkitFixture::TearDown();
        server.stop();
    }

    // A sprite on the stage that shows the placeholder at size x size. The size and the factor are
    // set before resizeImage(), which applies them; with a factor of 1 the scale is simply the
    // size divided by the picture's own.
    SocialSprite* placeholderSprite(float size = 80) {
        SocialSprite* sprite = SocialSprite::createWithFilename(kPlaceholder);
        sprite->setDefaultSize(engine::Size(size, size));
        sprite->setScaleFactor(engine::Vec2(1, 1));
        sprite->resizeImage();
        layer->addChild(sprite);
        return sprite;
    }
    void serve(const std::string& path, TestHttpReply reply) {
        // The handler keeps its own copy of the reply, because it runs long after this call has
        // returned.
        server.handle(path, [reply](const testsupport::TestHttpRequest&) { return reply; });
    }
    // Steps frames until the sprite has nothing under way, or gives false after pumpUntil's 5 s. A
    // refused or failed download also ends the wait, so callers still have to check the texture.
    // Call it after loadFromUrl(); before that the count is 0 and it returns at once.
    bool waitForDownload(SocialSprite* sprite) {
        return pumpUntil([sprite] { return sprite->pendingDownloads() == 0; });
    }

    TestHttpServer server;
};

TEST_F(SocialSpriteTest, ThePictureIsShownAtTheDefaultSizeWhateverItsOwn) {
    struct Case {
        int width, height;
        float scaleX, scaleY;
    };
    // Each axis is scaled on its own to 80 points: 200 gives 0.4, while 40x60 gives 80/40 = 2 and
    // 80/60 = 1.33. The proportions of the picture are not kept.
    for (const Case& c : {Case{200, 200, 0.4f, 0.4f}, Case{40, 60, 2.0f, 80.0f / 60}}) {
        // The path is built from the width alone, so a further case needs a width of its own.
        const std::string path = "/photo" + std::to_string(c.width) + ".png";
        serve(path, picture(pngBytes(c.width, c.height)));
        SocialSprite* sprite = placeholderSprite();
        engine::Texture* placeholder = sprite->getTexture();
        sprite->loadFromUrl(server.url(path));
        ASSERT_TRUE(waitForDownload(sprite));
        EXPECT_NE(sprite->getTexture(), placeholder);
        // The content size becomes the picture's own; it is the scale that holds the shown size at
        // 80.
        EXPECT_FLOAT_EQ(sprite->getContentSize().width, static_cast<float>(c.width));
        EXPECT_NEAR(sprite->getScaleX(), c.scaleX, 1e-4) << c.width << "x" << c.height;
        EXPECT_NEAR(sprite->getScaleY(), c.scaleY, 1e-4) << c.width << "x" << c.height;
    }
}

TEST_F(SocialSpriteTest, APictureArrivingAfterItsSpriteLeftTheStageChangesNothing) {
    // The 300 ms delay leaves time to take the sprite off the stage before the reply is sent.
    serve("/slow.png", picture(pngBytes(200, 200), 200, 300));
    // The reference keeps the sprite alive once its parent lets go, so it can still be examined at
    // the end.
    engine::RefPtr<SocialSprite> kept(placeholderSprite());
    engine::Texture* placeholder = kept->getTexture();
    kept->loadFromUrl(server.url("/slow.png"));
    // Waits until the request has reached the server, so that the removal interrupts a download
    // already on its way and not one that was never sent.
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    kept->removeFromParent();  // the cell's list was rebuilt; the test still holds the sprite
    EXPECT_EQ(kept->pendingDownloads(), 0u) << "leaving the stage cancels the download";

    // And one that is destroyed outright while its picture is on the way.
    SocialSprite* doomed = placeholderSprite();
    doomed->loadFromUrl(server.url("/slow.png"));
    ASSERT_TRUE(server.waitForRequests(2, 5000));
    // The layer's hold is the last one here, so `doomed` must not be used after the next step.
    doomed->removeFromParent();
    app->step();  // drains the pool: the sprite is gone

    pumpFor(600);  // both replies have come and gone
    EXPECT_EQ(kept->getTexture(), placeholder);
    // The scale still fits the placeholder, so the late picture changed neither the texture nor
    // the size.
    EXPECT_NEAR(kept->getScaleX(), 80.0f / kept->getContentSize().width, 1e-4);
}

TEST_F(SocialSpriteTest, HostileRepliesKeepThePlaceholderAndAreLogged) {
    struct Case {
        const char* path;
        TestHttpReply reply;
        const char* logged;
    };
    std::string huge = pngBytes(8, 8);
    // The data begins as a valid PNG and is padded to 1024 bytes over the limit, so its length is
    // the reason for the refusal.
    huge.resize(SocialSprite::kMaxImageBytes + 1024, 'x');
    std::string cutOff = pngBytes(64, 64);
    // Half a file keeps its header, with an acceptable 64x64, so it passes the type and size
    // checks and fails in decoding.
    cutOff.resize(cutOff.size() / 2);
    // Each reply is wrong in one way. The 404 carries a valid picture, so its status must be
    // enough to refuse it, and 4096x16 is refused although it has just 65536 pixels in all.
    const Case cases[] = {
        {"/page.html", picture("<html><body>not a picture</body></html>"), "not a PNG, JPEG or GIF"},
        {"/bomb.png", picture(forgedPng(100000, 100000)), "100000x100000 refused"},
        {"/wide.png", picture(forgedPng(4096, 16)), "4096x16 refused"},
        {"/big.png", picture(huge), "error buffer: reply larger than"},
        {"/missing.png", picture(pngBytes(16, 16), 404), "error buffer: HTTP status 404"},
        {"/cut.png", picture(cutOff), "cannot be decoded"},
    };
    for (const Case& c : cases) {
        serve(c.path, c.reply);
        // A new capture for each case, opened before the download starts, so a message from an
        // earlier case cannot satisfy this one.
        engine::LogCapture log;
        SocialSprite* sprite = placeholderSprite();
        engine::Texture* placeholder = sprite->getTexture();
        sprite->loadFromUrl(server.url(c.path));
        ASSERT_TRUE(waitForDownload(sprite)) << c.path;
        EXPECT_EQ(sprite->getTexture(), placeholder) << c.path;
        EXPECT_TRUE(log.contains(c.logged)) << c.path << " should log \"" << c.logged << "\"";
    }
}

TEST_F(SocialSpriteTest, OnlyWebAddressesAreFetched) {
    const std::string sneaky = "file:///etc/passwd";
    for (const std::string& url : {sneaky, std::string("ftp://127.0.0.1/x.png"), std::string("")}) {
        engine::LogCapture log;
        SocialSprite* sprite = placeholderSprite();
        sprite->loadFromUrl(url);
        // Checked without stepping a frame: the address is refused inside loadFromUrl(), before a
        // download is counted.
        EXPECT_EQ(sprite->pendingDownloads(), 0u) << url;
        EXPECT_TRUE(log.contains(url.empty() ? "Invalid Url" : "not an http or https address")) << url;
    }
    SocialSprite* sprite = placeholderSprite();
    serve("/upper.png", picture(pngBytes(20, 20)));
    sprite->loadFromUrl("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/upper.png");
    ASSERT_TRUE(waitForDownload(sprite));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 20) << "the scheme is case-insensitive";
}

TEST_F(SocialSpriteTest, TheAddressRequestLeadsToThePictureOnlyOnAnOkReply) {
    serve("/photo.png", picture(pngBytes(50, 50)));
    server.reply("/where-ok", 200, "{\"s\":\"OK\",\"url\":\"" + server.url("/photo.png") + "\"}");
    server.reply("/where-empty", 200, "{\"s\":\"OK\",\"url\":\"\"}");
    // This reply holds a working picture address, so the status in "s" is all that can stop the
    // download.
    server.reply("/where-refused", 200, "{\"s\":\"Unknown\",\"url\":\"" + server.url("/photo.png") + "\"}");

    SocialSprite* found = SocialSprite::createWithDownloadUrl(server.url("/where-ok"));
    layer->addChild(found);
    // Two requests lie behind this, first for the address and then for the picture, so the test
    // waits for the picture's width of 50, which shows that both are done.
    ASSERT_TRUE(pumpUntil([&] { return found->getContentSize().width == 50; }));

    // Opened after the first sprite has finished, so the "Invalid Url" awaited below comes from
    // the empty address.
    engine::LogCapture log;
    SocialSprite* empty = SocialSprite::createWithDownloadUrl(server.url("/where-empty"));
    SocialSprite* refused = SocialSprite::createWithDownloadUrl(server.url("/where-refused"));
    layer->addChild(empty);
    layer->addChild(refused);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Invalid Url"); }));
    // The log line speaks for the empty address alone. The extra time lets the refused reply
    // arrive and lets a picture request that should not happen reach the server.
    pumpFor(200);
    size_t photoRequests = 0;
    for (const auto& request : server.requests()) photoRequests += request.path == "/photo.png";
    // The one request is from the first sprite; a second would mean that the refused reply had
    // been followed.
    EXPECT_EQ(photoRequests, 1u) << "only the OK reply downloads the picture";
    EXPECT_EQ(refused->getContentSize().width, 0);
}

TEST_F(SocialSpriteTest, TheLastDownloadToCompleteWins) {
    // Asked for first but held back 250 ms, so it arrives after the second picture.
    serve("/first.png", picture(pngBytes(30, 30), 200, 250));
    serve("/second.png", picture(pngBytes(60, 60)));
    SocialSprite* sprite = placeholderSprite();
    sprite->loadFromUrl(server.url("/first.png"));
    sprite->loadFromUrl(server.url("/second.png"));
    // A new load does not cancel the one before it; both stay under way.
    EXPECT_EQ(sprite->pendingDownloads(), 2u);
    ASSERT_TRUE(waitForDownload(sprite));
    // The sprite shows 60 and then 30: the order of arrival decides, not the order of the calls.
    // Code that gives a sprite a new address has to reckon with the older picture coming in last.
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 30) << "the slow one completed last";
}

}  // namespace
