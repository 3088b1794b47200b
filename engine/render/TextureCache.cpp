// TextureCache: one decode per file, shared by every sprite.
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache;  // lives until exit, like the textures it holds
    return *cache;
}

// The resolved path is the key, so two names that lead to the same file share one texture.
Texture* TextureCache::addImage(const std::string& name) {
    const std::string fullPath = FileUtils::fullPathForFilename(name);
    if (fullPath.empty()) {
        log("TextureCache: image \"%s\" not found", name.c_str());
        return nullptr;
    }
    if (auto it = textures_.find(fullPath); it != textures_.end()) return it->second.get();
    Texture* texture = Texture::createWithFile(fullPath);
    // A failed decode is not stored, so the next call for this file tries again.
    if (!texture) return nullptr;
    textures_[fullPath] = texture;
    return texture;
}

Texture* TextureCache::addTexture(const std::string& key, Texture* texture) {
    if (!texture) return nullptr;
    textures_[key] = texture;
    return texture;
}

// The key is tried as it stands first, so a caller's own key wins over a file name that resolves
// to another entry. Nothing is loaded here.
Texture* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    const std::string fullPath = FileUtils::fullPathForFilename(key);
    if (auto it = textures_.find(fullPath); !fullPath.empty() && it != textures_.end())
        return it->second.get();
    return nullptr;
}

// One texture may be stored under several keys, so the scan goes on to the end; erase returns the
// next valid iterator.
void TextureCache::removeTexture(Texture* texture) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture)
            it = textures_.erase(it);
        else
            ++it;
    }
}

// Matches the stored key exactly, without resolving it: an image from addImage must be named by
// its full path.
void TextureCache::removeTextureForKey(const std::string& key) { textures_.erase(key); }

void TextureCache::removeAllTextures() { textures_.clear(); }

}  // namespace engine
