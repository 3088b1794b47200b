// The browser page at "/play/", served from memory.
#include "server/src/StaticFiles.h"

#include <sodium.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace lustrax::server {
namespace {

namespace fs = std::filesystem;

// Copies a folder into memory once and answers requests from that copy. The constructor walks the
// folder and fills files_ with each file's body, type, tag and, where it pays, a gzip form, under
// its path relative to the folder. serve() only looks names up in that map and picks one of the
// two bodies, so a file altered on disk shows only once a new StaticFiles is built. An unreadable
// folder or file throws during construction, while serve() answers with a status or nullopt.
constexpr std::string_view kPrefix = "/play/";

struct Kind {
    const char* extension;
    const char* type;
    bool compress;
};

const Kind KINDS[] = {
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".wasm", "application/wasm", true},
    {".data", "application/octet-stream", true},
    {".css", "text/css; charset=utf-8", true},
    {".json", "application/json", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".svg", "image/svg+xml", true},
    {".png", "image/png", false},
    {".ico", "image/x-icon", false},
};

// The first row whose extension ends the name wins, and case counts: "a.PNG" falls through to
// other and goes out as plain bytes, uncompressed.
const Kind& kindOf(const std::string& name) {
    static const Kind other{"", "application/octet-stream", false};
    for (const Kind& k : KINDS) {
        const std::string_view ext = k.extension;
        if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            return k;
    }
    return other;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string contentTag(const std::string& body) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    char hex[2 * sizeof hash + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    // The first 32 of the 64 hex digits, that is 16 bytes of the hash, inside the quotes HTTP
    // requires around an ETag.
    return "\"" + std::string(hex, 32) + "\"";
}

// The gzip form, or "" when it would not save a tenth.
std::string gzipped(const std::string& body) {
    z_stream z{};
    // 15 is the largest window; the added 16 asks zlib for a gzip wrapper instead of its own, to
    // match the Content-Encoding that serve() sends.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can reach
    // Z_STREAM_END without growing the buffer.
    std::string out(deflateBound(&z, body.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // A body of 1000 bytes keeps a gzip form of 900 and drops one of 901. An empty body keeps
    // none, as the gzip header alone is longer.
    if (rc != Z_STREAM_END || out.size() > body.size() * 9 / 10) return "";
    return out;
}

bool acceptsGzip(std::string_view acceptEncoding) {
    // Tokens separated by commas, each maybe with ";q=..."; "gzip;q=0" refuses it.
    std::size_t at = 0;
    while (at < acceptEncoding.size()) {
        std::size_t end = acceptEncoding.find(',', at);
        std::string_view item = acceptEncoding.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? acceptEncoding.size() : end + 1;
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        std::string_view name = item.substr(0, item.find(';'));
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name != "gzip" && name != "*") continue;
        std::size_t q = item.find("q=");
        // A character after "q=" other than 0 and the point makes the weight non-zero: "q=0.5"
        // accepts through its 5, "q=0.000" refuses. No weight at all accepts.
        return q == std::string_view::npos ||
               item.substr(q + 2).find_first_not_of("0.") != std::string_view::npos;
    }
    return false;
}

StaticReply refusal(int status, const char* message) {
    return StaticReply{status, std::string("{\"s\":\"Error\",\"msg\":\"") + message + "\"}",
                       "application/json", "Cache-Control: no-store\r\n"};
}

// Relative, so that a proxy that serves us under a path prefix keeps its prefix.
StaticReply redirect(int status, const char* location) {
    return StaticReply{status, "", "text/plain; charset=utf-8",
                       std::string("Location: ") + location + "\r\nCache-Control: no-cache\r\n"};
}

}  // namespace

StaticFiles::StaticFiles(const std::string& folder) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec))
        throw std::runtime_error("the page folder " + folder + " cannot be read");
    static const std::regex hashed(R"(\.[0-9a-f]{16}\.[a-z]+$)");
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string base = path.filename().string();
        if (base.empty() || base[0] == '.') {
            // Keeps the walk out of a hidden folder; skipping the entry alone would still visit
            // what lies inside it.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        // Forward slashes on every platform, so the name can be compared with the part of the URL
        // after "/play/".
        const std::string name = path.lexically_relative(root).generic_string();
        File file;
        file.body = readWhole(path);
        const Kind& kind = kindOf(name);
        file.type = kind.type;
        file.etag = contentTag(file.body);
        file.immutable = std::regex_search(base, hashed);
        if (kind.compress) file.gzip = gzipped(file.body);
        bytes_ += file.body.size();
        files_.emplace(name, std::move(file));
    }
    // A failed increment ends the loop just as the last entry does; only ec tells a half-read
    // folder from a finished one.
    if (ec) throw std::runtime_error("the page folder " + folder + " cannot be read: " + ec.message());
    if (!files_.count("index.html"))
        throw std::runtime_error("the page folder " + folder + " has no index.html");
}

std::optional<StaticReply> StaticFiles::serve(const StaticRequest& request) const {
    const std::string_view path = request.path;
    // The server's own address leads to the game.
    if (path == "/") return request.method == "GET" ? std::optional(redirect(302, "play/")) : std::nullopt;
    if (path == "/play") return redirect(301, "play/");
    // Compared with the closing slash included, so "/playful" is not ours and gives nullopt.
    if (path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    if (request.method != "GET") return refusal(405, "Use GET.");
    std::string_view name = path.substr(kPrefix.size());
    if (name.empty()) name = "index.html";
    auto found = files_.find(name);
    if (found == files_.end()) return refusal(404, "No such file.");
    const File& file = found->second;

    StaticReply reply;
    reply.contentType = file.type;
    reply.headers = "ETag: " + file.etag + "\r\n";
    reply.headers += file.immutable ? "Cache-Control: public, max-age=31536000, immutable\r\n"
                                    : "Cache-Control: no-cache\r\n";
    reply.headers += "X-Content-Type-Options: nosniff\r\n";
    // Set whichever form goes out, and on a 304 too, so that a shared cache keeps the forms apart
    // by Accept-Encoding.
    if (!file.gzip.empty()) reply.headers += "Vary: Accept-Encoding\r\n";
    // The header may list several tags or mark one with W/; finding ours anywhere inside it covers
    // both.
    if (!request.ifNoneMatch.empty() && request.ifNoneMatch.find(file.etag) != std::string_view::npos) {
        reply.status = 304;
        return reply;
    }
    if (!file.gzip.empty() && acceptsGzip(request.acceptEncoding)) {
        reply.headers += "Content-Encoding: gzip\r\n";
        reply.body = file.gzip;
    } else {
        reply.body = file.body;
    }
    return reply;
}

}  // namespace lustrax::server
