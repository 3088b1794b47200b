// Texture: decoding with SDL_image into RGBA pixels, and PNG output.
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <climits>

#include "engine/base/Log.h"
#include "engine/render/PictureFormat.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfacePixels.h"

namespace engine {

// Renderers key their GPU copies by this object's address, so the copies must be dropped before
// another texture can be allocated there.
Texture::~Texture() { Renderer::textureDestroyed(this); }

namespace {

// Looks at the alpha bytes only, at offsets 3, 7, 11 and so on. An empty image counts as not
// opaque.
bool allOpaque(const std::vector<uint8_t>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return !rgba.empty();
}

// Ids start at 1, and the atomic increment keeps them distinct even when textures are made on
// several threads.
unsigned long long nextContentId() {
    static std::atomic<unsigned long long> last{0};
    return ++last;
}

// The decoded image as a texture; frees `loaded`. nullptr when the conversion fails.
Texture* fromSurface(SDL_Surface* loaded) {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (!takeRgbaPixels(loaded, width, height, pixels)) return nullptr;
    return Texture::createWithPixels(width, height, std::move(pixels));
}

}  // namespace

Texture::Texture() : contentId_(nextContentId()) {}

Texture* Texture::createWithFile(const std::string& fullPath) {
    // With an empty path IMG_Load is not called, so IMG_GetError() could hold an older, unrelated
    // message; the log below uses fixed text for that case.
    SDL_Surface* loaded = fullPath.empty() ? nullptr : IMG_Load(fullPath.c_str());
    if (!loaded) {
        log("Texture: cannot load image \"%s\": %s", fullPath.c_str(),
            fullPath.empty() ? "file not found" : IMG_GetError());
        return nullptr;
    }
    // fromSurface frees the surface on failure too, so nothing is left to release here.
    Texture* texture = fromSurface(loaded);
    if (!texture) {
        log("Texture: cannot convert image \"%s\": %s", fullPath.c_str(), SDL_GetError());
        return nullptr;
    }
    texture->path_ = fullPath;
    return texture;
}

Texture* Texture::createWithImageData(const std::string& bytes) {
    // SDL_RWFromConstMem takes its size as an int, so a longer string must be refused before the
    // cast below.
    if (bytes.size() > size_t(INT_MAX)) return nullptr;
    // The header is judged before decoding, so a refused picture never costs the memory of its
    // decoded pixels.
    PictureHeader header = readPictureHeader(bytes);
    if (!isAcceptablePicture(header)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The format's own reader (IMG_LoadTyped_RW would still try every reader's signature test).
    SDL_Surface* (*load)(SDL_RWops*) = nullptr;
    switch (header.format) {
        case PictureFormat::Png:
            load = IMG_LoadPNG_RW;
            break;
        case PictureFormat::Jpeg:
            load = IMG_LoadJPG_RW;
            break;
        case PictureFormat::Webp:
            load = IMG_LoadWEBP_RW;
            break;
        case PictureFormat::Gif:  // refused by isAcceptablePicture
        case PictureFormat::None:
            break;
    }
    // The stream only points into `bytes`, and these loaders leave it open, so it is closed here
    // whether or not decoding worked.
    SDL_Surface* decoded = load ? load(rw) : nullptr;
    SDL_RWclose(rw);
    return decoded ? fromSurface(decoded) : nullptr;
}

Texture* Texture::createWithPixels(int width, int height, std::vector<uint8_t> rgba) {
    // The signs are tested first because a negative side would turn into a huge number as size_t.
    // A 2x3 image needs exactly 24 bytes; 0x0 with an empty vector passes.
    if (width < 0 || height < 0 || rgba.size() != size_t(width) * height * 4) {
        log("Texture: %zu bytes do not make a %dx%d RGBA image", rgba.size(), width, height);
        return nullptr;
    }
    auto* texture = new Texture;
    texture->width_ = width;
    texture->height_ = height;
    texture->rgba_ = std::move(rgba);
    texture->opaque_ = allOpaque(texture->rgba_);
    return autoreleased(texture);
}

// Rejected input returns before any field changes, so the old pixels, version and content id stay
// in step.
void Texture::updatePixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width < 0 || height < 0 || rgba.size() != size_t(width) * height * 4) {
        log("Texture: %zu bytes do not make a %dx%d RGBA image", rgba.size(), width, height);
        return;
    }
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
    opaque_ = allOpaque(rgba_);
    // Both marks must change with the pixels: the version makes a renderer refresh its GPU copy,
    // and the content id tells the new pixels from the old ones at the same address.
    ++version_;
    contentId_ = nextContentId();
}

bool Texture::savePng(const std::string& path) const {
    if (width_ == 0 || height_ == 0) return false;
    return writeRgbaPng(path, width_, height_, rgba_);
}

}  // namespace engine
