// Decoding of an image embedded in text: base64, optionally gzip- or zlib-compressed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Base64 with whitespace ignored; nullopt on any other character outside the alphabet.
std::optional<std::string> decodeBase64(std::string_view text);

// Inflates gzip or zlib data (detected from the header); bytes that are neither come back as
// they are. nullopt on corrupt compressed data or an output above `limit` bytes.
std::optional<std::string> inflateIfCompressed(const std::string& bytes, size_t limit = 64u << 20);

// Both steps: the image file bytes carried by a particle file's textureImageData.
std::optional<std::string> decodeEmbeddedImage(std::string_view base64);

}  // namespace engine
