// MainScene: the profile panel (photo, name, level star, level progress, tagline or the guest's
// switch-user button), the league view, the profile photo request and the tagline tap.
#include <algorithm>
#include <cstdio>

#include "app/GameState.h"
#include "app/TextRules.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "scenes/MainScene.h"
#include "ui/FittedLabel.h"
#include "ui/SocialSprite.h"
#include "ui/WidgetFactory.h"

namespace {

const char* const kNoTagline = "Tagline not set, tap HERE to set it!";
const engine::Color3B kBrown(115, 84, 36);
const engine::Color3B kLeagueColour(25, 100, 88);
// The title stands on the dark background: a light shade of the league colour.
const engine::Color3B kLeagueTitleColour(160, 230, 215);
constexpr float kLeagueScale = 0.8f;
// From the tagline's left edge to short of the panel's right border.
constexpr float kTaglineWidth = 360;
constexpr int kTaglineFontSize = 20;
constexpr int kTaglineSmallestFontSize = 11;
constexpr float kBarCentre = 410;
constexpr float kBarWidth = 250;
constexpr float kPercentRight = 584;
// The tagline may use the panel down to here (panel pixels from the bottom).
constexpr float kTaglineBottom = 12;

struct Ratios {
    float rx, ry, fit;
};

Ratios ratios() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const float rx = size.width / DESIGN_WIDTH, ry = size.height / DESIGN_HEIGHT;
    return {rx, ry, std::min(rx, ry)};
}

// On the stretched panel a child keeps its proportions with an extra vertical scale rx/ry.
void aspectCorrect(engine::Node* node) {
    if (!node) return;
    const Ratios r = ratios();
    node->setScale(1, r.rx / r.ry);
}

engine::Sprite* panelSprite(const std::string& name, float x, float y, engine::Node* panel, int z) {
    engine::Sprite* sprite = newSprite(name, x, y, panel, z, SCALE_NONE);
    aspectCorrect(sprite);
    return sprite;
}

// A fitted label on the panel: sharp at the screen's size, shown at N panel pixels.
engine::Label* panelLabel(const std::string& text, int size, float x, float y, engine::Node* parent,
                          const engine::Color3B& color) {
    engine::Label* label =
        newLabel(text, "Fonts/ROBOTO-BLACK.TTF", fittedFontSize(size), x, y, parent, 1, SCALE_NONE);
    if (!label) return nullptr;
    const Ratios r = ratios();
    label->setScale(1 / r.fit, (1 / r.fit) * r.rx / r.ry);
    label->setColor(color);
    return label;
}

}  // namespace

int MainScene::leagueIndex() const {
    // The league comes from the server: an index outside the table shows no league.
    return ME->nLeague >= 0 && ME->nLeague < 6 ? ME->nLeague : 0;
}

void MainScene::buildProfilePanel() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    sprProfile = newSprite("Images/MainMenu/sprProfileView", size.width / 2, getY(leagueIndex() ? 568 : 618),
                           this, 1, SCALE_STRETCH);
    if (!sprProfile) return;
    buildPhoto(sprProfile);
    lblName = panelLabel(shownName(ME->szName), 35, 224, 234, sprProfile, kBrown);
    if (lblName) {
        lblName->setAnchorPoint(engine::Vec2(0, 0.5f));
        // A long name stops at the panel's right edge.
        fitLabelWidth(lblName, 587 - 224);
    }
    buildLevel(sprProfile);

    if (!ME->bGuest) {
        const Ratios r = ratios();
        lblTagline = engine::Label::createWithTTF(kNoTagline, "Fonts/ROBOTO-BLACK.TTF",
                                                  static_cast<float>(fittedFontSize(kTaglineFontSize)),
                                                  engine::Size(kTaglineWidth * r.fit, 0),
                                                  engine::TextHAlignment::Left, engine::TextVAlignment::Top);
        if (lblTagline) {
            lblTagline->setAnchorPoint(engine::Vec2(0, 1));
            lblTagline->setPosition(225, 128);
            lblTagline->setColor(kBrown);
            lblTagline->setScale(1 / r.fit, (1 / r.fit) * r.rx / r.ry);
            sprProfile->addChild(lblTagline, 1);
            updateTagline(ME->szTagline);
        }
        return;
    }
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    btnSwitchUser = newButton("Images/MainMenu/btnSwitchGoogleUser", 225, 109, click, true, SCALE_NONE);
    if (btnSwitchUser) {
        const Ratios r = ratios();
        btnSwitchUser->setTag(MAIN_SWITCH_USER);
        btnSwitchUser->setAnchorPoint(engine::Vec2(0, 1));
        btnSwitchUser->setScale(1, r.rx / r.ry);
        engine::Menu* menu = engine::Menu::createWithItems({btnSwitchUser});
        menu->setPosition(engine::Vec2(0, 0));
        sprProfile->addChild(menu);
    }
}

void MainScene::buildPhoto(engine::Sprite* panel) {
    panelSprite("Images/MainMenu/sprFrame", 116, 163, panel, 0);
    engine::Node* stencil = engine::Node::create();
    if (engine::Sprite* mask = engine::Sprite::create("Images/MainMenu/sprMask.png")) stencil->addChild(mask);
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(116, 169);
    aspectCorrect(clip);
    panel->addChild(clip, 10);
    sprPhoto = SocialSprite::createWithFilename("Images/MainMenu/placeholder.png");
    sprPhoto->setDefaultSize(engine::Size(145, 145));
    sprPhoto->setScaleFactor(engine::Vec2(1, 1));
    sprPhoto->resizeImage();
    clip->addChild(sprPhoto, -1);
}

void MainScene::buildLevel(engine::Sprite* panel) {
    char text[16];
    if (engine::Sprite* star = panelSprite("Images/MainMenu/sprStar", 246, 164, panel, 1)) {
        std::snprintf(text, sizeof text, "%d", ME->nLevel);
        // The star is aspect-corrected already: its label takes the fitted scale only.
        lblLevel = newFittedLabel(text, 20, 30, 33, star, 1, engine::Color3B(59, 113, 1));
        fitLabelWidth(lblLevel, 44);
    }

    // The share of the level's requirement reached, 0 to 100.
    int p = 0;
    if (ME->nLevel >= 0 && ME->nLevel < static_cast<int>(LEVELINFO.size()) && LEVELINFO[ME->nLevel].xp > 0)
        p = static_cast<int>(100.0f * static_cast<float>(ME->nScore) /
                             static_cast<float>(LEVELINFO[ME->nLevel].xp));
    p = std::clamp(p, 0, 100);
    // The bar runs from right of the star to left of the percentage, which ends inside the
    // panel's border.
    if (engine::Sprite* frame =
            panelSprite("Images/MainMenu/sprProgressBarFrame", kBarCentre, 162, panel, 1)) {
        frame->setScaleX(frame->getScaleX() * kBarWidth / frame->getContentSize().width);
        engine::Texture* texture =
            engine::TextureCache::getInstance().addImage("Images/MainMenu/sprProgressBar.png");
        float fillWidth = 0;
        if (texture) {
            const float w = static_cast<float>(texture->getPixelsWide()),
                        h = static_cast<float>(texture->getPixelsHigh());
            fillWidth = w * static_cast<float>(p) / 100;
            sprProgressFill = engine::Sprite::createWithTexture(texture, engine::Rect(0, 0, fillWidth, h));
            sprProgressFill->setAnchorPoint(engine::Vec2(0, 0.5f));
            sprProgressFill->setPosition(0, 14.5f);
            frame->addChild(sprProgressFill);
        }
        if (engine::Sprite* end =
                newSprite("Images/MainMenu/sprProgressBarEnd", fillWidth, 14.5f, frame, 1, SCALE_NONE))
            end->setAnchorPoint(engine::Vec2(0, 0.5f));
    }
    std::snprintf(text, sizeof text, "%d%%", p);
    lblPercent = panelLabel(text, 20, kPercentRight, 162, panel, kBrown);
    if (lblPercent) lblPercent->setAnchorPoint(engine::Vec2(1, 0.5f));
}

void MainScene::updateTagline(const std::string& tagline) {
    if (!lblTagline) return;
    // A long tagline is set smaller rather than running out of the panel.
    const float room = (lblTagline->getPositionY() - kTaglineBottom) * ratios().fit;
    int size = fittedFontSize(kTaglineFontSize);
    const int smallest = fittedFontSize(kTaglineSmallestFontSize);
    lblTagline->setFontSize(static_cast<float>(size));
    lblTagline->setString(tagline.empty() ? kNoTagline : shownTagline(tagline));
    while (lblTagline->getTextSize().height > room && size > smallest) {
        --size;
        lblTagline->setFontSize(static_cast<float>(size));
    }
}

void MainScene::buildLeagueView() {
    const int league = leagueIndex();
    if (league == 0) return;
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    if (engine::Label* title = newLabel("ASSIGNED GAME LEAGUE", "Fonts/ROBOTO-BLACK.TTF", fittedFontSize(20),
                                        size.width / 2, getY(720), this, 2, SCALE_NONE))
        title->setColor(kLeagueTitleColour);
    sprLeague = newSprite("Images/MainMenu/sprAssignView", size.width / 2, getY(780), this, 1, SCALE_FIT);
    if (!sprLeague) return;
    // A little smaller, so it sits clear of the title above and the play button below.
    sprLeague->setScale(sprLeague->getScaleX() * kLeagueScale);
    char emblem[48];
    std::snprintf(emblem, sizeof emblem, "Images/MainMenu/sprAssign%d", league);
    newSprite(emblem, 45, 47, sprLeague, 0, SCALE_NONE);
    // Dark on the light view.
    if (engine::Label* name = newFittedLabel(szLeague[league], 30, 155, 47, sprLeague, 1, kLeagueColour))
        name->setAnchorPoint(engine::Vec2(0, 0.5f));
}

void MainScene::requestProfileExtras() {
    HttpTools::requestGet(urlGetLeaderboardExtras(ME->szName), this,
                          static_cast<HttpCallback>(&MainScene::callbackGetProfileImage));
}

void MainScene::callbackGetProfileImage(std::string reply) {
    if (SCENEID != SCENE_MAIN) return;
    engine::log("%s Profile Image Loaded", ME->szName.c_str());
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) return;
    const std::string url = jsonString(doc, "url").value_or("");
    if (url.empty()) return;
    ME->szImageUrl = url;
    if (sprPhoto) sprPhoto->loadFromUrl(url);
}

bool MainScene::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (ME->bGuest || !lblTagline || !sprProfile) return true;
    const engine::Rect box = lblTagline->getNodeToWorldTransform().apply(
        engine::Rect(engine::Vec2(), lblTagline->getContentSize()));
    if (box.containsPoint(touch->getLocation()) && openTaglineEditor) openTaglineEditor(this);
    return true;
}
