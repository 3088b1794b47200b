// The browser build's page at "/play/": every file of one folder, read into memory when the
// server starts, so a request can only ever name a file that was found there (no path is built
// from the request). Content types by extension; an ETag (the content's SHA-256) on every file;
// names that carry a content hash ("lustrax.<16 hex>.wasm") may be kept by browsers forever,
// the rest are revalidated; text and code are also kept gzip'd for browsers that accept it.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lustrax::server {

struct StaticReply {
    int status = 200;
    std::string body;
    std::string contentType;
    std::string headers;  // extra header lines, each ending in "\r\n"
};

struct StaticRequest {
    std::string_view method;
    std::string_view path;  // without the query
    std::string_view ifNoneMatch;
    std::string_view acceptEncoding;
};

class StaticFiles {
public:
    // Reads the folder (symbolic links and hidden files are left out). Throws std::runtime_error
    // when it cannot be read or has no index.html.
    explicit StaticFiles(const std::string& folder);

    // The reply for "/" and "/play" (redirects to the page) and anything under "/play/"; nullopt
    // for every other path.
    std::optional<StaticReply> serve(const StaticRequest& request) const;

    std::size_t fileCount() const { return files_.size(); }
    std::size_t totalBytes() const { return bytes_; }

private:
    struct File {
        std::string body;
        std::string gzip;  // empty when compressing does not pay
        std::string type;
        std::string etag;
        bool immutable = false;
    };
    std::map<std::string, File, std::less<>> files_;
    std::size_t bytes_ = 0;
};

}  // namespace lustrax::server
