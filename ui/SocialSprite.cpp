// SocialSprite: placeholder, guarded download, checked decode, fixed display size.
#include "ui/SocialSprite.h"

#include <algorithm>
#include <cctype>

#include "engine/base/Log.h"
#include "engine/render/ImageSize.h"
#include "engine/render/Texture.h"
#include "engine/services/HttpClient.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"

namespace {

// Turns a file name, a picture address or a request for such an address into a sprite whose
// texture can be replaced later. The address request ends in callback, which joins the direct path
// at loadFromUrl; from there the reply goes to onHttpRequestImageCompleted and, once its texture
// is set, to resizeImage. mPending ties running downloads to the sprite's time on stage. A step
// that fails returns early and leaves the texture the sprite already had.
bool isWebAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

SocialSprite* initEmpty(SocialSprite* sprite) {
    return engine::makeAutoreleased(sprite, [](SocialSprite* s) { return s->init(); });
}

}  // namespace

SocialSprite* SocialSprite::createWithFilename(const std::string& file) {
    SocialSprite* sprite = initEmpty(new SocialSprite());
    if (sprite && !sprite->setTexture(file)) engine::log("SocialSprite: no placeholder %s", file.c_str());
    return sprite;
}

SocialSprite* SocialSprite::createWithUrl(const std::string& url) {
    SocialSprite* sprite = initEmpty(new SocialSprite());
    if (sprite) sprite->loadFromUrl(url);
    return sprite;
}

SocialSprite* SocialSprite::createWithDownloadUrl(const std::string& url) {
    SocialSprite* sprite = initEmpty(new SocialSprite());
    if (sprite) HttpTools::requestGet(url, sprite, static_cast<HttpCallback>(&SocialSprite::callback));
    return sprite;
}

SocialSprite::~SocialSprite() { cancelDownloads(); }

void SocialSprite::onExit() {
    cancelDownloads();
    engine::Sprite::onExit();
}

// Runs from both onExit and the destructor. The first run empties the map, so the second has
// nothing to cancel unless a download was started in between.
void SocialSprite::cancelDownloads() {
    for (const auto& [key, id] : mPending) engine::HttpClient::shared().cancel(id);
    mPending.clear();
}

void SocialSprite::callback(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) return;
    // A reply without a url yields an empty string, which loadFromUrl logs and drops, so no
    // request is sent.
    loadFromUrl(jsonString(doc, "url").value_or(""));
}

void SocialSprite::loadFromUrl(const std::string& url) {
    if (url.empty()) {
        engine::log("Invalid Url");
        return;
    }
    if (!isWebAddress(url)) {
        engine::log("SocialSprite: not an http or https address, not fetched: %s", url.c_str());
        return;
    }
    engine::HttpRequest request;
    request.url = url;
    request.connectTimeoutSeconds = kConnectTimeoutSeconds;
    request.readTimeoutSeconds = kReadTimeoutSeconds;
    request.maxBodyBytes = kMaxImageBytes;
    // The callback may hold a plain pointer: leaving the stage or dying cancels it first.
    unsigned long key = ++nLastDownload;
    // The closure is built before send returns the id, so it carries the sprite's own key instead.
    // Several downloads may be pending at once, and each erases only its own entry.
    unsigned long id =
        engine::HttpClient::shared().send(request, [this, key](const engine::HttpResponse& response) {
            mPending.erase(key);
            onHttpRequestImageCompleted(response);
        });
    mPending[key] = id;
}

void SocialSprite::onHttpRequestImageCompleted(const engine::HttpResponse& response) {
    if (!response.tag.empty()) engine::log("%s completed", response.tag.c_str());
    if (!response.succeeded) {
        engine::log("error buffer: %s", response.errorText.c_str());
        return;
    }
    if (response.responseCode < 200 || response.responseCode > 299) {
        engine::log("error buffer: HTTP status %ld", response.responseCode);
        return;
    }
    // The size is checked before the pixels are decoded, so a small file declaring a huge picture
    // is refused before memory is spent on it. 2048x2048 passes, 2049x10 does not.
    engine::ImageSize size;
    if (!engine::readImageSize(response.body, size)) {
        engine::log("SocialSprite: the reply is not a PNG, JPEG or GIF picture (%zu bytes)",
                    response.body.size());
        return;
    }
    if (size.width <= 0 || size.height <= 0 || size.width > kMaxImageSide || size.height > kMaxImageSide) {
        engine::log("SocialSprite: picture of %dx%d refused (at most %d a side)", size.width, size.height,
                    kMaxImageSide);
        return;
    }
    engine::Texture* texture = engine::Texture::createWithImageData(response.body);
    if (!texture) {
        engine::log("SocialSprite: the picture cannot be decoded");
        return;
    }
    setTexture(texture);  // the whole picture as the frame
    resizeImage();
}

// Must run after setTexture, because it divides by the new content size. The two setters only
// store their values, so a change made after the picture arrived shows only when this runs again.
void SocialSprite::resizeImage() {
    const engine::Size content = getContentSize();
    if (content.width <= 0 || content.height <= 0) return;
    // Each axis is scaled on its own: a default size of 100x100 with factor 1 and a 400x200
    // picture gives 0.25 and 0.5, so the proportions are not kept.
    setScaleX(scaleFactor.x * defaultSize.width / content.width);
    setScaleY(scaleFactor.y * defaultSize.height / content.height);
}
