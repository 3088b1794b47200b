// FriendCell: contents, the two requests and their replies, selection.
#include "ui/FriendCell.h"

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

// Builds a friend's row at once with placeholder values and fills it in from two chained requests.
// initWithParent() sends the first; callback() sets country, tagline and score and then sends the
// second, whose reply in callbackUrl() loads the photo. A reply that is not OK ends the chain
// there and leaves the row as it stands. Selection is shared by the friend rows through the static
// selectedCell, which owns nothing and is cleared when its row goes.
FriendCell* FriendCell::selectedCell = nullptr;

namespace {

const engine::Vec2 kCentre(320, 65);
// From the name's left edge to short of the flag column, as on the leaderboard.
constexpr float kTaglineWidth = 350;
constexpr float kNameLeft = 140;
// The score and the name share this edge: the score is anchored to it on the right, and fitName()
// measures the name's room back from it.
constexpr float kScoreRight = 552;

}  // namespace

FriendCell* FriendCell::createWithParent(engine::Node* parent, const std::string& name,
                                         const engine::Vec2& position) {
    return engine::makeAutoreleased(
        new FriendCell(), [&](FriendCell* cell) { return cell->initWithParent(parent, name, position); });
}

FriendCell::~FriendCell() {
    // Rows that are not selected leave the pointer alone, so removing one does not drop another
    // row's selection.
    if (selectedCell == this) selectedCell = nullptr;
}

void FriendCell::onExit() {
    if (selectedCell == this) selectedCell = nullptr;
    engine::Sprite::onExit();
}

bool FriendCell::initWithParent(engine::Node* parent, const std::string& name, const engine::Vec2& position) {
    if (!init()) return false;
    if (!setTexture(std::string("Images/Leaderboards/sprCell1.png")))
        engine::log("FriendCell: no cell picture");
    setPosition(position);
    if (parent) parent->addChild(this, 1);
    szName = name;
    bSelected = false;

    sprClick = newSprite("Images/Leaderboards/sprCellClick1", kCentre.x, kCentre.y, this, -1, SCALE_NONE);
    if (sprClick) sprClick->setVisible(false);

    sprPhoto = addCellPhoto(this, 70, 64);
    lblName = newFittedLabel(shownName(szName), 30, kNameLeft, 92, this, 1, engine::Color3B(0, 106, 211));
    if (lblName) lblName->setAnchorPoint(engine::Vec2(0, 0.5f));
    // The label starts with a blank and a fixed wrap width. Its top-left anchor is what
    // setCellTagline() relies on when it takes the label's y as the room below.
    lblTagline =
        engine::Label::createWithTTF(" ", "Fonts/ROBOTO-REGULAR.TTF", 20, engine::Size(kTaglineWidth, 0),
                                     engine::TextHAlignment::Left, engine::TextVAlignment::Top);
    if (lblTagline) {
        lblTagline->setAnchorPoint(engine::Vec2(0, 1));
        lblTagline->setPosition(kNameLeft, 42);
        lblTagline->setColor(engine::Color3B(2, 0, 97));
        addChild(lblTagline, 1);
    }
    lblScore = newFittedLabel("0", 25, kScoreRight, 92, this, 1, engine::Color3B(144, 195, 27));
    if (lblScore) lblScore->setAnchorPoint(engine::Vec2(1, 0.5f));
    fitName();

    // The whole row is the button, drawn below the highlight (as on the leaderboard).
    engine::MenuItemImage* button = newButton(
        "Images/Leaderboards/sprCell1", kCentre.x, kCentre.y,
        [this](engine::MenuItem* item) { onClick(item); }, true, SCALE_NONE);
    if (button) {
        btnCell = button;
        ScrollMenu* menu = ScrollMenu::createWithItem(button);
        menu->setPosition(engine::Vec2(0, 0));
        addChild(menu, -2);
        // The row's own picture is hidden only once the button that shows the same picture exists;
        // without a button the row keeps its own.
        setOpacity(0);
    }

    // The request goes out last, when the name is stored and the widgets that the reply fills have
    // been made.
    HttpTools::requestGet(urlGetFriendData(playerClientKey(), szName), this,
                          static_cast<HttpCallback>(&FriendCell::callback));
    return true;
}

void FriendCell::fitName() {
    // The scale is reset first because fitLabelWidth() only shrinks: without this, a name narrowed
    // for a wide score would stay small after the score became shorter.
    if (!lblName) return;
    // A long name stops short of the score; the score can grow when the data arrives.
    lblName->setScale(1.0f / getFitScale());
    const float scoreWidth = lblScore ? lblScore->getTextSize().width * lblScore->getScaleX() : 0;
    // With a score 80 wide the name gets 552 - 80 - 12 - 140 = 320, where 12 is the gap between
    // the two.
    fitLabelWidth(lblName, kScoreRight - scoreWidth - 12 - kNameLeft);
}

void FriendCell::callback(std::string reply) {
    engine::log("Friend: %s Data: %s", szName.c_str(), reply.c_str());
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) return;
    // A field missing from an OK reply counts as empty text or 0, so it still overwrites what the
    // row showed before.
    showCellCountry(this, jsonString(doc, "c").value_or(""), sprFlag, lblCountry);
    updateTagline(jsonString(doc, "tl").value_or(""));
    updateScore(jsonInt(doc, "bs").value_or(0));
    HttpTools::requestGet(urlGetLeaderboardExtras(szName), this,
                          static_cast<HttpCallback>(&FriendCell::callbackUrl));
}

void FriendCell::callbackUrl(std::string reply) {
    engine::log("Player Photo URL: %s Data: %s", szName.c_str(), reply.c_str());
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) return;
    const std::string url = jsonString(doc, "url").value_or("");
    if (!url.empty() && sprPhoto) sprPhoto->loadFromUrl(url);
}

void FriendCell::updateTagline(const std::string& tagline) { setCellTagline(lblTagline, tagline); }

void FriendCell::updateScore(int score) {
    if (!lblScore) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d", score);
    lblScore->setString(text);
    // The new score may be wider or narrower than the old one, so the name's room has to be worked
    // out again.
    fitName();
}

void FriendCell::selectCell(bool selected) {
    if (selected == bSelected) return;
    bSelected = selected;
    if (sprClick) sprClick->setVisible(selected);
}

void FriendCell::onClick(engine::Ref*) {
    selectCell(true);
    // If this row is already the selected one, this call switches it off, and the last
    // selectCell(true) switches it back on. If another row was selected, that one goes dark and
    // the last call changes nothing.
    if (selectedCell) selectedCell->selectCell(false);
    selectedCell = this;
    selectCell(true);
}
