// TextureCache: textures keyed by full path (each file decoded once) or by a caller's key
// (textures made from pixels at run time).
#pragma once
#include <map>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
public:
    static TextureCache& getInstance();

    // `name` is resolved through FileUtils::fullPathForFilename. nullptr (one log line) when
    // the file is missing or undecodable; a missing file is tried again on the next call.
    Texture* addImage(const std::string& name);
    // Stores `texture` under `key` (replacing an older one) and returns it.
    Texture* addTexture(const std::string& key, Texture* texture);
    Texture* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    size_t size() const { return textures_.size(); }

private:
    std::map<std::string, RefPtr<Texture>> textures_;
};

}  // namespace engine
