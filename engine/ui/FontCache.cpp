// TrueType font cache: one TTF_Font per resolved path and point size.
#include "engine/ui/FontCache.h"

#include <SDL_ttf.h>

#include <map>
#include <utility>

#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"

namespace engine {

namespace {

// A failed open is cached too (as nullptr) so a missing font logs once, not every frame.
std::map<std::pair<std::string, int>, TTF_Font*>& fonts() {
    static std::map<std::pair<std::string, int>, TTF_Font*> cache;
    return cache;
}

bool ensureTtf() {
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        log("FontCache: TTF_Init failed: %s", TTF_GetError());
        return false;
    }
    return true;
}

}  // namespace

TTF_Font* FontCache::font(const std::string& file, int size) {
    if (size <= 0) size = 1;
    std::string path = FileUtils::fullPathForFilename(file);
    if (path.empty()) path = file;
    auto key = std::make_pair(path, size);
    auto& cache = fonts();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    TTF_Font* opened = nullptr;
    if (ensureTtf()) {
        opened = TTF_OpenFont(path.c_str(), size);
        if (!opened) log("FontCache: cannot open font %s at size %d: %s", file.c_str(), size, TTF_GetError());
    }
    cache.emplace(std::move(key), opened);
    return opened;
}

int FontCache::lineHeight(const std::string& file, int size) {
    TTF_Font* f = font(file, size);
    return f ? TTF_FontLineSkip(f) : 0;
}

void FontCache::clear() {
    for (auto& [key, f] : fonts()) {
        if (f) TTF_CloseFont(f);
    }
    fonts().clear();
    if (TTF_WasInit() > 0) TTF_Quit();
}

size_t FontCache::size() { return fonts().size(); }

}  // namespace engine
