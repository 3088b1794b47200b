// The browser page at /play/: only files found in the page folder are ever served, with their
// content type, a content tag that revalidates, long caching for content-hashed names, and gzip
// for browsers that accept it.
#include "server/src/StaticFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <stdexcept>

#include "server/src/Crypto.h"
#include "tests/support/TempDir.h"

using lustrax::server::StaticFiles;
using lustrax::server::StaticReply;
using lustrax::server::StaticRequest;

namespace {

// Inflates a whole gzip body in one call. The output buffer is fixed at 1 MiB, so longer content,
// like cut or damaged data, does not reach Z_STREAM_END and comes back as "inflate failed", which
// then fails the caller's comparison.
std::string gunzip(const std::string& data) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect the gzip wrapper; a body in zlib or raw
    // deflate form fails to inflate.
    inflateInit2(&z, 15 + 16);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "inflate failed";
}

// The line break is part of the match, so the value has to end there: "Cache-Control: no-cache"
// does not match a header that goes on after it.
bool hasHeader(const StaticReply& reply, const std::string& line) {
    return reply.headers.find(line + "\r\n") != std::string::npos;
}

class PageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        lustrax::server::initCrypto();
        page.write("index.html", "<!doctype html><title>Lustrax</title>" + std::string(2000, ' '));
        page.write("lustrax.0123456789abcdef.wasm", std::string(4000, 'w'));
        page.write("lustrax.0123456789abcdef.js", "var Module;" + std::string(3000, ';'));
        // P is no hex digit, so the escape ends before it and the content starts with the single
        // byte 0x89.
        page.write("icon.png", "\x89PNG not really");
        page.write(".hidden", "secret");
        outside.write("secret.txt", "not for the web");
        // The link sits inside the page folder but its target does not, so following it would give
        // the text of secret.txt. A failed link throws, so the tests cannot pass without it.
        std::filesystem::create_symlink(outside / "secret.txt", page / "link.txt");
        // Built last: the constructor throws on a folder without an index, so the files have to be
        // written first. That is why the member is an optional.
        files.emplace(page.path());
    }

    // ASSERT_TRUE needs a function returning void, so a missing reply is recorded as a failure and
    // an empty one returned, which keeps the caller from reading an empty optional.
    StaticReply get(std::string_view path, std::string_view ifNoneMatch = {}, std::string_view accept = {}) {
        auto reply = files->serve(StaticRequest{"GET", path, ifNoneMatch, accept});
        EXPECT_TRUE(reply) << path;
        return reply ? *reply : StaticReply{};
    }

    testsupport::TempDir page{"lustrax-page"};
    testsupport::TempDir outside{"lustrax-outside"};
    std::optional<StaticFiles> files;
};

TEST_F(PageFiles, ServesEachFileWithItsTypeAndCaching) {
    struct Case {
        const char* path;
        const char* type;
        bool immutable;
    } cases[] = {
        {"/play/", "text/html; charset=utf-8", false},
        {"/play/index.html", "text/html; charset=utf-8", false},
        {"/play/lustrax.0123456789abcdef.wasm", "application/wasm", true},
        {"/play/lustrax.0123456789abcdef.js", "text/javascript; charset=utf-8", true},
        {"/play/icon.png", "image/png", false},
    };
    for (const Case& c : cases) {
        StaticReply reply = get(c.path);
        EXPECT_EQ(reply.status, 200) << c.path;
        EXPECT_EQ(reply.contentType, c.type) << c.path;
        EXPECT_TRUE(hasHeader(reply, c.immutable ? "Cache-Control: public, max-age=31536000, immutable"
                                                 : "Cache-Control: no-cache"))
            << c.path << "\n"
            << reply.headers;
        EXPECT_FALSE(hasHeader(reply, "Content-Encoding: gzip")) << "not asked for: " << c.path;
    }
    EXPECT_EQ(get("/play/icon.png").body, "\x89PNG not really");
}

TEST_F(PageFiles, NothingOutsideTheFolderNorHiddenIsEverServed) {
    // "%2e%2e" is ".." percent-encoded, and after "/play/" the double slash leaves "/etc/passwd",
    // an absolute path that would replace the folder if the two were joined as filesystem paths.
    for (const char* path :
         {"/play/link.txt", "/play/.hidden", "/play/../secret.txt", "/play/%2e%2e/secret.txt",
          "/play//etc/passwd", "/play/nothing.js", "/play/index.html/"}) {
        StaticReply reply = get(path);
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_EQ(reply.body.find("not for the web"), std::string::npos) << path;
        EXPECT_EQ(reply.body.find("secret"), std::string::npos) << path;
    }
    // SetUp puts six entries in the folder; the index, the wasm, the script and the icon remain.
    EXPECT_EQ(files->fileCount(), 4u) << "the symbolic link and the hidden file are left out";
}

TEST_F(PageFiles, OtherPathsAreNotThePagesAndTheRootLeadsToIt) {
    // An empty result means the path is not the page's at all, unlike a 404 reply. "/player"
    // shares its first letters with "/play", so comparing the bare prefix would not be enough.
    EXPECT_FALSE(files->serve(StaticRequest{"GET", "/client/ggs", {}, {}}));
    EXPECT_FALSE(files->serve(StaticRequest{"GET", "/player", {}, {}})) << "only the folder /play/ itself";
    EXPECT_FALSE(files->serve(StaticRequest{"POST", "/", {}, {}}));
    StaticReply root = get("/");
    EXPECT_EQ(root.status, 302);
    EXPECT_TRUE(hasHeader(root, "Location: play/"));
    StaticReply bare = get("/play");
    EXPECT_EQ(bare.status, 301);
    // The target is relative: a browser replaces the last segment of "/play" with it and arrives
    // at "/play/", just as it does from "/".
    EXPECT_TRUE(hasHeader(bare, "Location: play/"));
    auto post = files->serve(StaticRequest{"POST", "/play/index.html", {}, {}});
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
}

TEST_F(PageFiles, TheContentTagRevalidatesAndFollowsTheContent) {
    StaticReply first = get("/play/index.html");
    const std::size_t at = first.headers.find("ETag: ");
    ASSERT_NE(at, std::string::npos);
    // Skips the 6 characters of "ETag: " and stops before the line break: with the header at 10
    // and its break at 30, the tag is the 14 characters from 16. Its quotes stay on, as
    // If-None-Match sends them back.
    const std::string tag = first.headers.substr(at + 6, first.headers.find("\r\n", at) - at - 6);
    StaticReply again = get("/play/index.html", tag);
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(get("/play/index.html", "\"something else\"").status, 200);

    page.write("index.html", "<!doctype html><title>New</title>");
    // A second instance reads the rewritten folder and is asked with the old tag, which must no
    // longer match.
    StaticFiles reloaded(page.path());
    auto changed = reloaded.serve(StaticRequest{"GET", "/play/index.html", tag, {}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200) << "new content, new tag";
}

TEST_F(PageFiles, GzipOnlyForBrowsersThatAcceptItAndOnlyWhereItPays) {
    struct Case {
        const char* accept;
        bool gzip;
    } cases[] = {{"gzip, deflate, br", true}, {"br;q=1, gzip;q=0.5", true}, {"*", true},
                 {"gzip;q=0", false},         {"deflate", false},           {"", false}};
    const std::string plain = get("/play/lustrax.0123456789abcdef.wasm").body;
    for (const Case& c : cases) {
        StaticReply reply = get("/play/lustrax.0123456789abcdef.wasm", {}, c.accept);
        EXPECT_EQ(hasHeader(reply, "Content-Encoding: gzip"), c.gzip) << c.accept;
        // Expected on plain replies too, so that a shared cache keeps the two forms apart and does
        // not hand gzip to a browser that refused it.
        EXPECT_TRUE(hasHeader(reply, "Vary: Accept-Encoding")) << c.accept;
        EXPECT_EQ(c.gzip ? gunzip(reply.body) : reply.body, plain) << c.accept;
    }
    StaticReply png = get("/play/icon.png", {}, "gzip");
    EXPECT_FALSE(hasHeader(png, "Content-Encoding: gzip")) << "pictures are compressed already";
}

TEST(PageFolder, AFolderWithoutAnIndexOrMissingIsRefused) {
    testsupport::TempDir empty("lustrax-page");
    EXPECT_THROW(StaticFiles{empty.path()}, std::runtime_error);
    EXPECT_THROW(StaticFiles{empty / "missing"}, std::runtime_error);
}

}  // namespace
