// Compression: zlib's deflate for small blobs the game sends (a game's replay), and the checked
// inflate that reads them back with a bound on the size it will produce.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// zlib format, best compression.
std::string compressBytes(std::string_view bytes);
// The inflated bytes, or nothing when `packed` is not one complete zlib stream or would inflate
// to more than maxBytes.
std::optional<std::string> decompressBytes(std::string_view packed, std::size_t maxBytes);

}  // namespace engine
