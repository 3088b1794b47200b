// Which picture format bytes from outside (a downloaded picture, an embedded texture) are in,
// its size as the header states it, and whether the bytes are safe to hand to the decoder.
#pragma once
#include <string_view>

namespace engine {

enum class PictureFormat { None, Png, Jpeg, Gif, Webp };

// The largest picture side taken from outside; a bigger header is refused before decoding, so
// that a few bytes cannot ask for gigabytes of pixels.
constexpr int MAX_PICTURE_SIDE = 4096;

struct PictureHeader {
    PictureFormat format = PictureFormat::None;
    int width = 0, height = 0;
};

// The format by the file signature and the size from its header; format None for anything
// else, a header that cannot be read, or a PNG whose chunks do not all lie inside the bytes.
PictureHeader readPictureHeader(std::string_view bytes);

// True when the bytes are a PNG, JPEG or WebP picture within MAX_PICTURE_SIDE (GIF is refused:
// SDL_image's GIF reader corrupts memory on damaged frames). Outside
// bytes go only to the reader of their own format: SDL_image's guessing would also hand them
// to its SVG reader (which leaks on malformed input), its TGA reader (which takes almost any
// bytes for a picture) and readers of formats without a size check. SDL_image's PNG reader
// ignores short reads, so a chunk claiming more bytes than the file holds makes libpng spin.
bool isAcceptablePicture(const PictureHeader& header);

}  // namespace engine
