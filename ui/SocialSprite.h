// SocialSprite: a picture that lives on the network (a player's photo). Shows a local
// placeholder, downloads the picture, swaps it in and keeps it at a fixed display size whatever
// the picture's own pixel size. The addresses come from other players, so only http and https
// are fetched, and a reply that is not a PNG, JPEG or GIF, or is larger than kMaxImageBytes or
// kMaxImageSide pixels a side, keeps the placeholder and is logged (a GIF too: the engine does not
// decode GIF from outside).
//
// A download never reaches a sprite that has left the stage: leaving (or being destroyed)
// cancels every download the sprite still waits for.
#pragma once
#include <map>
#include <string>

#include "engine/math/Geometry.h"
#include "engine/scene/Sprite.h"

namespace engine {
struct HttpResponse;
}

class SocialSprite : public engine::Sprite {
public:
    static constexpr size_t kMaxImageBytes = 4u << 20;
    static constexpr int kMaxImageSide = 2048;
    static constexpr long kConnectTimeoutSeconds = 30;
    static constexpr long kReadTimeoutSeconds = 60;

    // The placeholder file; an empty sprite (logged) when it cannot be loaded.
    static SocialSprite* createWithFilename(const std::string& file);
    // An empty sprite that loads the picture at once.
    static SocialSprite* createWithUrl(const std::string& url);
    // An empty sprite that first asks `url` for the picture's address ({"s":"OK","url":...}).
    static SocialSprite* createWithDownloadUrl(const std::string& url);

    // The reply to the address request of createWithDownloadUrl.
    void callback(std::string reply);
    // Downloads the picture; every call downloads again, the last to complete wins.
    void loadFromUrl(const std::string& url);
    void onHttpRequestImageCompleted(const engine::HttpResponse& response);

    void setDefaultSize(const engine::Size& size) { defaultSize = size; }
    void setScaleFactor(const engine::Vec2& factor) { scaleFactor = factor; }
    // Scales the picture to default size times factor.
    void resizeImage();

    void onExit() override;
    size_t pendingDownloads() const { return mPending.size(); }

protected:
    SocialSprite() = default;
    ~SocialSprite() override;

private:
    void cancelDownloads();

    engine::Size defaultSize;
    engine::Vec2 scaleFactor;
    unsigned long nLastDownload = 0;
    std::map<unsigned long, unsigned long> mPending;  // download number -> HttpClient id
};
