// LeaderboardCell: contents, the per-player request and its reply, selection.
#include "ui/LeaderboardCell.h"

#include <cstdio>

#include "app/GameState.h"
#include "app/TextRules.h"
#include "engine/base/Log.h"
#include "engine/ui/Label.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "ui/CellParts.h"
#include "ui/FittedLabel.h"
#include "ui/ScrollMenu.h"
#include "ui/SocialSprite.h"
#include "ui/WidgetFactory.h"

// Builds a ranking row from values known up front (name, score, rank, gems) and completes it from
// a single request. initWithParent() stores the values, buildContents() lays them out and sends
// the request, and callback() later adds tagline, photo and country. The highlights for selection,
// friend and own row are separate sprites, so they can be switched independently. The static
// selectedCell links the rows: a tap on one clears the highlight of the one before, and a row that
// goes away while selected resets it.
LeaderboardCell* LeaderboardCell::selectedCell = nullptr;

namespace {

const engine::Vec2 kCentre(320, 65);
// The tagline's box: from the name's left edge to short of the flag column.
constexpr float kTaglineWidth = 350;
constexpr float kTaglineFontSize = 20;

}  // namespace

LeaderboardCell* LeaderboardCell::createWithParent(engine::Node* parent, const std::string& name, int score,
                                                   int rank, const engine::Vec2& position, int gems) {
    return engine::makeAutoreleased(new LeaderboardCell(), [&](LeaderboardCell* cell) {
        return cell->initWithParent(parent, name, score, rank, position, gems);
    });
}

LeaderboardCell::~LeaderboardCell() {
    // The comparison protects the selection of another row when this one is destroyed.
    if (selectedCell == this) selectedCell = nullptr;
}

void LeaderboardCell::onExit() {
    if (selectedCell == this) selectedCell = nullptr;
    engine::Sprite::onExit();
}

bool LeaderboardCell::initWithParent(engine::Node* parent, const std::string& name, int score, int rank,
                                     const engine::Vec2& position, int gems) {
    if (!init()) return false;
    // A missing picture is logged but does not fail the row; the contents are still built.
    if (!setTexture(std::string("Images/Leaderboards/sprCell1.png")))
        engine::log("LeaderboardCell: no cell picture");
    setPosition(position);
    if (parent) parent->addChild(this, 1);

    sprClick = newSprite("Images/Leaderboards/sprCellClick1", kCentre.x, kCentre.y, this, -1, SCALE_NONE);
    sprFriend = newSprite("Images/Leaderboards/sprCellFriend1", kCentre.x, kCentre.y, this, -1, SCALE_NONE);
    // Both highlights start hidden to match the flags set to false below. selectCell() and
    // setFriend() return early when the flag does not change, so flag and sprite must agree from
    // the start.
    if (sprClick) sprClick->setVisible(false);
    if (sprFriend) sprFriend->setVisible(false);

    szName = name;
    nScoreShown = score;
    nRank = rank;
    nGemsCrushed = gems;
    bMe = bFriend = bSelected = false;

    // The fields must be set before this call, which reads the name, score, rank and gems to make
    // the labels and the request.
    buildContents();

    // The whole row is the button. Its picture is the row's own, drawn below the highlights, so
    // the row shows the button's picture (which darkens while pressed) instead of its own.
    engine::MenuItemImage* button = newButton(
        "Images/Leaderboards/sprCell1", kCentre.x, kCentre.y,
        [this](engine::MenuItem* item) { onClick(item); }, true, SCALE_NONE);
    if (button) {
        btnCell = button;
        ScrollMenu* menu = ScrollMenu::createWithItem(button);
        menu->setPosition(engine::Vec2(0, 0));
        addChild(menu, -2);
        // This stays inside the branch so that a row without a button still shows its own picture.
        setOpacity(0);
    }
    return true;
}

void LeaderboardCell::buildContents() {
    sprPhoto = addCellPhoto(this, 70, 68.5f);

    lblName = newFittedLabel(shownName(szName), 30, 140, 92, this, 1, engine::Color3B(0, 106, 211));
    if (lblName) lblName->setAnchorPoint(engine::Vec2(0, 0.5f));

    // The result screen has an extra gems line at y 60, so the tagline's top moves down from 42 to
    // 35. That also cuts the height setCellTagline() allows from 38 to 31.
    const bool onResult = SCENEID == SCENE_RESULT;
    lblTagline = engine::Label::createWithTTF(" ", "Fonts/ROBOTO-REGULAR.TTF", kTaglineFontSize,
                                              engine::Size(kTaglineWidth, 0), engine::TextHAlignment::Left,
                                              engine::TextVAlignment::Top);
    if (lblTagline) {
        lblTagline->setAnchorPoint(engine::Vec2(0, 1));
        lblTagline->setPosition(140, onResult ? 35 : 42);
        lblTagline->setColor(engine::Color3B(0, 0, 0));
        addChild(lblTagline, 1);
    }

    // The buffer is reused for score, gems and rank. That works because newFittedLabel() takes a
    // std::string, so each call gets its own copy of the characters.
    char text[64];
    std::snprintf(text, sizeof text, "%d", nScoreShown);
    engine::Label* score = newFittedLabel(text, 25, 552, 92, this, 1, engine::Color3B(144, 195, 27));
    if (score) score->setAnchorPoint(engine::Vec2(1, 0.5f));
    // A long name stops short of the score.
    const float scoreWidth = score ? score->getTextSize().width * score->getScaleX() : 0;
    // A score 100 wide leaves the name 552 - 100 - 12 - 140 = 300. The fit is done once here, as
    // the score label is not kept for later updates.
    fitLabelWidth(lblName, 552 - scoreWidth - 12 - 140);

    if (onResult) {
        std::snprintf(text, sizeof text, "Gems Crushed: %d", nGemsCrushed);
        lblGem = newFittedLabel(text, 20, 140, 60, this, 1, engine::Color3B(2, 0, 97));
        if (lblGem) lblGem->setAnchorPoint(engine::Vec2(0, 0.5f));
    }

    // Order 11 puts the badge above the photo, which addCellPhoto() adds at 10. The rank label is
    // a child of the badge, so its position (30, 15) counts from the badge and not from the row,
    // and without a badge no rank is shown.
    if (engine::Sprite* badge = newSprite("Images/Leaderboards/sprOrder", 70, 22.5f, this, 11, SCALE_NONE)) {
        std::snprintf(text, sizeof text, "%d", nRank);
        newFittedLabel(text, 12, 30, 15, badge, 1, engine::Color3B(22, 27, 130));
    }

    // Sent after the labels exist, because callback() writes into them.
    HttpTools::requestGet(urlGetLeaderboardExtras(szName), this,
                          static_cast<HttpCallback>(&LeaderboardCell::callback));
}

void LeaderboardCell::callback(std::string reply) {
    engine::log("Player: %s Data: %s", szName.c_str(), reply.c_str());
    rapidjson::Document doc = parseToJson(reply);
    // On a failed reply the row keeps its blank tagline and placeholder photo, and gets no flag or
    // code, since those are first made in this method.
    if (!isOkReply(doc)) return;
    const std::string tagline = jsonString(doc, "t").value_or("");
    const std::string url = jsonString(doc, "url").value_or("");
    const std::string code = jsonString(doc, "cc").value_or("");
    engine::log("Username: %s Tagline: %s Url: %s CountryCode: %s", szName.c_str(), tagline.c_str(),
                url.c_str(), code.c_str());
    updateTagline(tagline);
    // An empty address keeps the placeholder photo instead of starting a load.
    if (!url.empty() && sprPhoto) sprPhoto->loadFromUrl(url);

    showCellCountry(this, code, sprFlag, lblCountry);
}

void LeaderboardCell::selectCell(bool selected) {
    if (selected == bSelected) return;
    bSelected = selected;
    if (sprClick) sprClick->setVisible(selected);
}

void LeaderboardCell::setFriend(bool isFriend) {
    if (isFriend == bFriend) return;
    bFriend = isFriend;
    // The friend highlight has its own sprite and flag, so selecting or deselecting the row leaves
    // it unchanged.
    if (sprFriend) sprFriend->setVisible(isFriend);
}

void LeaderboardCell::setMe() {
    bMe = true;
    // Each call adds another sprite and keeps no pointer to it, so one call per row is enough, and
    // the mark stays for the row's lifetime.
    newSprite("Images/Leaderboards/sprCellMe1", kCentre.x, kCentre.y, this, -1, SCALE_NONE);
}

void LeaderboardCell::visibleTagline(bool visible) {
    if (lblTagline) lblTagline->setVisible(visible);
}

void LeaderboardCell::updateTagline(const std::string& tagline) {
    // The tagline wraps in the room left of the flag; a long one is set smaller rather than
    // running out of the row.
    setCellTagline(lblTagline, tagline);
}

void LeaderboardCell::onClick(engine::Ref*) {
    // The player's own row ignores taps, and a row selected earlier stays selected.
    if (bMe) return;
    selectCell(true);
    // A second tap on the selected row turns its highlight off here, since selectedCell is this
    // row; the closing selectCell(true) turns it on again. For a newly tapped row that closing
    // call has no effect.
    if (selectedCell) selectedCell->selectCell(false);
    selectedCell = this;
    selectCell(true);
}
