// Texture: decoding with SDL_image into RGBA pixels, and PNG output.
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfacePixels.h"

namespace engine {

Texture::~Texture() { Renderer::textureDestroyed(this); }

namespace {

// The decoded image as a texture; frees `loaded`. nullptr when the conversion fails.
Texture* fromSurface(SDL_Surface* loaded) {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (!takeRgbaPixels(loaded, width, height, pixels)) return nullptr;
    return Texture::createWithPixels(width, height, std::move(pixels));
}

}  // namespace

Texture* Texture::createWithFile(const std::string& fullPath) {
    SDL_Surface* loaded = fullPath.empty() ? nullptr : IMG_Load(fullPath.c_str());
    if (!loaded) {
        log("Texture: cannot load image \"%s\": %s", fullPath.c_str(),
            fullPath.empty() ? "file not found" : IMG_GetError());
        return nullptr;
    }
    Texture* texture = fromSurface(loaded);
    if (!texture) {
        log("Texture: cannot convert image \"%s\": %s", fullPath.c_str(), SDL_GetError());
        return nullptr;
    }
    texture->path_ = fullPath;
    return texture;
}

Texture* Texture::createWithImageData(const std::string& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    return decoded ? fromSurface(decoded) : nullptr;
}

Texture* Texture::createWithPixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width < 0 || height < 0 || rgba.size() != size_t(width) * height * 4) {
        log("Texture: %zu bytes do not make a %dx%d RGBA image", rgba.size(), width, height);
        return nullptr;
    }
    auto* texture = new Texture;
    texture->width_ = width;
    texture->height_ = height;
    texture->rgba_ = std::move(rgba);
    return autoreleased(texture);
}

void Texture::updatePixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width < 0 || height < 0 || rgba.size() != size_t(width) * height * 4) {
        log("Texture: %zu bytes do not make a %dx%d RGBA image", rgba.size(), width, height);
        return;
    }
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
    ++version_;
}

bool Texture::savePng(const std::string& path) const {
    if (width_ == 0 || height_ == 0) return false;
    return writeRgbaPng(path, width_, height_, rgba_);
}

}  // namespace engine
