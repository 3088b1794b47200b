// RemovePopup: layout, the request and its reply.
#include "popups/social/RemovePopup.h"

#include "app/GameState.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/PopupParts.h"
#include "scenes/FriendScene.h"
#include "ui/AlertView.h"
#include "ui/WidgetFactory.h"

namespace {
// The panel is 575 pixels wide; a long name keeps clear of its rounded edges.
constexpr float kTextWidth = 500;
}

// Asks one yes or no question in two modes, picked at creation by taglineBan and kept inverted in
// bFriend. That flag then selects the title, the question, the request and the list to reload, so
// these stay in step. Both callbacks lead to afterReply, which ends the indicator, then either
// reports a refusal or reloads and closes.
RemovePopup* RemovePopup::createWithLayer(engine::Node* parent, const std::string& name, bool taglineBan) {
    return engine::makeAutoreleased(
        new RemovePopup(), [&](RemovePopup* p) { return p->initWithLayer(parent, name, taglineBan); });
}

bool RemovePopup::initWithLayer(engine::Node* parent, const std::string& name, bool taglineBan) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 100, true)) return false;
    szName = name;
    // Set before createContent, which chooses the title and question from it.
    bFriend = !taglineBan;
    createContent();
    createMenu();
    return true;
}

void RemovePopup::createContent() {
    const char* title =
        bFriend ? "Images/Leaderboards/lblManageFriendsList" : "Images/Leaderboards/lblModifyBannedTaglines";
    if (engine::Sprite* sprite = newSprite(title, 287, 479, panel, 1, SCALE_NONE)) sprite->setScale(0.5f);
    const double wx = popupWidthFactor();
    const engine::Color3B color(50, 115, 147);
    lblQuestion = newPanelLabel(bFriend ? "Do you want to remove Friend" : "Allow taglines from", 30, wx, 287,
                                373, panel, color);
    // The name has its own label under the question, so "Ann" shows as "Ann?" and only this line,
    // the one of unknown length, is fitted to kTextWidth.
    lblName = newPanelLabel(szName + "?", 30, wx, 287, 330, panel, color);
    fitPanelLabel(lblName, kTextWidth);
}

void RemovePopup::createMenu() {
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    if (engine::MenuItem* yes = newButton("Images/Common/btnYes", 160, 150, click, true, SCALE_NONE)) {
        yes->setTag(1);
        menu->addItem(yes);
    }
    if (engine::MenuItem* no = newButton("Images/Common/btnNo", 415, 150, click, true, SCALE_NONE)) {
        no->setTag(2);
        menu->addItem(no);
    }
    panel->addChild(menu, 1);
}

void RemovePopup::onClick(engine::Ref*, int tag) {
    if (tag == 2) {
        onCancel(false);
        return;
    }
    if (tag != 1) return;
    playEffect("Sound/action_click.mp3");
    // Started before the request goes out, so the reply's stopIndicator cannot come first.
    startIndicator(this);
    if (bFriend)
        HttpTools::requestGet(urlRemoveFriend(playerClientKey(), szName), this,
                              static_cast<HttpCallback>(&RemovePopup::callbackRemoveFriend));
    else
        HttpTools::requestGet(urlRemoveTaglineBan(playerClientKey(), szName), this,
                              static_cast<HttpCallback>(&RemovePopup::callbackRemoveTagline));
}

void RemovePopup::callbackRemoveFriend(std::string reply) { afterReply(reply); }

void RemovePopup::callbackRemoveTagline(std::string reply) { afterReply(reply); }

void RemovePopup::afterReply(const std::string& reply) {
    stopIndicator();
    rapidjson::Document doc = parseToJson(reply);
    // A reply that cannot be parsed, or is JSON null, shows no alert; the popup stays open and Yes
    // can be pressed again.
    if (doc.HasParseError() || doc.IsNull()) return;
    if (!isOkReply(doc)) {
        // The alert can use this popup as its parent because a refusal does not close it.
        AlertView::createWithLayer(this, "Remove Failed!", 3, false, -1);
        return;
    }
    // Reloads only while the friends scene is the current one; elsewhere there is no list to
    // refresh. In tagline mode bFriend is false, so updateTaglineBan runs.
    if (SCENEID == SCENE_FRIEND) {
        if (auto* scene = dynamic_cast<FriendScene*>(CURRENT_LAYER)) {
            if (bFriend)
                scene->updateFriend();
            else
                scene->updateTaglineBan();
        }
    }
    // Reached after each accepted reply, with or without a reload, and last because the branch
    // above still reads bFriend.
    onCancel(false);
}
