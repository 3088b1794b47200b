// Texture: an image decoded once into CPU pixels (RGBA, straight alpha); each renderer makes its
// own GPU copy on first draw (linear scaling).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

namespace engine {

class Texture : public Ref {
public:
    // Decodes an image file (any format SDL_image reads). Logs one line and returns nullptr when
    // the file is missing or cannot be decoded. Prefer TextureCache::addImage, which decodes a
    // file once.
    static Texture* createWithFile(const std::string& fullPath);
    // Decodes a picture held in memory, from outside: PNG, JPEG or WebP within
    // MAX_PICTURE_SIDE (see PictureFormat.h); nullptr, without logging, for anything else.
    static Texture* createWithImageData(const std::string& bytes);
    // `rgba` holds width*height*4 bytes, rows top to bottom, straight alpha.
    static Texture* createWithPixels(int width, int height, std::vector<uint8_t> rgba);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Size in points (= pixels).
    Size getContentSize() const { return Size(float(width_), float(height_)); }
    const std::vector<uint8_t>& getPixels() const { return rgba_; }
    // Replaces the pixels (same or new size); renderers refresh their copy on the next draw.
    void updatePixels(int width, int height, std::vector<uint8_t> rgba);
    // Bumped by updatePixels; renderers compare it with their copy.
    unsigned getVersion() const { return version_; }
    // Names these pixels among every texture's pixels this process had: new with each texture and
    // each updatePixels, so a texture made at a freed one's address never passes for it.
    unsigned long long getContentId() const { return contentId_; }
    // Every pixel fully opaque (drawn at full opacity, blending would only copy it).
    bool isOpaque() const { return opaque_; }
    const std::string& getPath() const { return path_; }

    // Writes the pixels as PNG. Returns false on failure.
    bool savePng(const std::string& path) const;

protected:
    Texture();
    ~Texture() override;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;
    unsigned version_ = 0;
    unsigned long long contentId_;
    bool opaque_ = false;
    std::string path_;
};

}  // namespace engine
