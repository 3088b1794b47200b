// Photo, country and tagline of a row.
#include "ui/CellParts.h"

#include <algorithm>
#include <cctype>

#include "app/GameData.h"
#include "app/TextRules.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/Label.h"
#include "ui/FittedLabel.h"
#include "ui/SocialSprite.h"
#include "ui/WidgetFactory.h"

namespace {

// Builds and refreshes pieces of a list row for the row classes, which keep the resulting
// pointers. The photo is made once with a placeholder, while the country and tagline functions can
// be called again with new data: they replace or reset what an earlier call left.
constexpr float kTaglineFontSize = 20;
constexpr float kTaglineSmallestFontSize = 11;
// A country code is two letters; what a broken reply sends instead is shown this far.
constexpr size_t kMaxCodeChars = 8;

// The unsigned char parameter matters: std::toupper is undefined for negative values, which a
// plain char can give for non-ASCII bytes.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

SocialSprite* addCellPhoto(engine::Node* cell, float x, float y) {
    newSprite("Images/Common/sprFrame", x, y, cell, 0, SCALE_NONE);
    engine::Node* stencil = engine::Node::create();
    if (engine::Sprite* mask = engine::Sprite::create("Images/Common/sprMask.png")) stencil->addChild(mask);
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(x, y);
    cell->addChild(clip, 10);
    SocialSprite* photo = SocialSprite::createWithFilename("Images/MainMenu/placeholder.png");
    photo->setDefaultSize(engine::Size(80, 80));
    photo->setScaleFactor(engine::Vec2(1, 1));
    photo->resizeImage();
    clip->addChild(photo, -1);
    return photo;
}

void showCellCountry(engine::Node* cell, const std::string& code, engine::Sprite*& flag,
                     engine::Label*& codeLabel) {
    const std::string name = hasFlag(code) ? "country_" + lower(code) : "country_unknown";
    // flag refers to the caller's own pointer. The old sprite is removed first, then the pointer
    // takes the new one, or null if that failed, so the next call does not remove a sprite twice.
    if (flag) flag->removeFromParent();
    flag = newSprite("Images/Flag/" + name, 552, 60, cell, 1, SCALE_NONE);
    if (flag) {
        flag->setScale(0.75f);
        flag->setAnchorPoint(engine::Vec2(1, 0.5f));
    }
    if (codeLabel) codeLabel->removeFromParent();
    codeLabel = newFittedLabel(upper(shownText(code, kMaxCodeChars)), 25, 552, 28, cell, 1,
                               engine::Color3B(2, 0, 97));
    if (codeLabel) codeLabel->setAnchorPoint(engine::Vec2(1, 0.5f));
}

void setCellTagline(engine::Label* tagline, const std::string& text) {
    if (!tagline) return;
    // With the label anchored at its top, its y is the height left down to the row's bottom: at y
    // 42, less a margin of 4, the text may be 38 tall. The size restarts at 20 because an earlier
    // text may have shrunk it.
    const float room = tagline->getPositionY() - 4;
    float size = kTaglineFontSize;
    tagline->setFontSize(size);
    tagline->setString(shownTagline(text));
    while (tagline->getTextSize().height > room && size > kTaglineSmallestFontSize) {
        size -= 1;
        tagline->setFontSize(size);
    }
}
