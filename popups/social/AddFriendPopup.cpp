// AddFriendPopup: layout, the name field, the request and its reply.
#include "popups/social/AddFriendPopup.h"

#include "app/GameState.h"
#include "app/TextRules.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/TextField.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/PopupParts.h"
#include "scenes/FriendScene.h"
#include "ui/WidgetFactory.h"

// Builds a dialog with one name field and two buttons and turns a search press into a GET request
// whose reply arrives in callbackAddFriend. Both buttons share onClick, which tells them apart by
// tag. szName carries the typed name from the field to the request and then into the confirming
// alert. Each startIndicator on a search is matched by the stopIndicator that opens the callback.
AddFriendPopup* AddFriendPopup::createWithLayer(engine::Node* parent) {
    return engine::makeAutoreleased(new AddFriendPopup(),
                                    [&](AddFriendPopup* p) { return p->initWithLayer(parent); });
}

bool AddFriendPopup::initWithLayer(engine::Node* parent) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 100, true)) return false;
    createContent();
    createMenu();
    return true;
}

void AddFriendPopup::createContent() {
    if (engine::Sprite* title =
            newSprite("Images/Leaderboards/lblAddFriend", 287.5f, 479, panel, 1, SCALE_NONE))
        title->setScale(0.6f);
    const double m = popupFitFactor();
    if (engine::Label* prompt =
            newPanelLabel("Input name", 40, m, 72, 340, panel, engine::Color3B(50, 115, 147)))
        prompt->setAnchorPoint(engine::Vec2(0, 0.5f));
    newSprite("Images/RegisterUser/sprSeparate", 287.5f, 247, panel, 1, SCALE_NONE);
    txtName = newPopupTextField(
        "Input name here!", "", NAME_MAX_CHARS, 287.5f, 255, panel,
        [this](engine::TextField* sender, engine::TextFieldEvent type) { textfieldEvent(sender, type); });
}

void AddFriendPopup::createMenu() {
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    engine::Menu* menu = engine::Menu::create();
    // At 0, 0 the menu adds no offset, so the button positions are read in the panel's
    // coordinates, like those of the sprites.
    menu->setPosition(engine::Vec2(0, 0));
    if (engine::MenuItem* search = newButton("Images/Common/btnSearch", 160, 108, click, true, SCALE_NONE)) {
        search->setTag(1);
        menu->addItem(search);
    }
    if (engine::MenuItem* cancel = newButton("Images/Common/btnCancel", 415, 108, click, true, SCALE_NONE)) {
        cancel->setTag(2);
        menu->addItem(cancel);
    }
    panel->addChild(menu, 1);
}

// The kind of event is ignored: each one copies the field's whole text.
void AddFriendPopup::textfieldEvent(engine::TextField* sender, engine::TextFieldEvent) {
    if (sender) szName = sender->getString();
}

void AddFriendPopup::onClick(engine::Ref*, int tag) {
    if (tag == 2) {
        PopupBase::onCancel(false);
        return;
    }
    if (tag != 1) return;
    // Read again at the press, so the request carries what the field holds now, whichever events
    // came before.
    if (txtName) szName = txtName->getString();
    // An empty name returns before startIndicator, because without a request no reply would come
    // to stop the indicator.
    if (szName.empty()) {
        AlertView* alert = AlertView::createWithLayer(this, "Please input name.", 1, false, -1);
        if (alert) alert->setDelegate(this);
        return;
    }
    startIndicator(this);
    HttpTools::requestGet(urlAddFriendByName(playerClientKey(), szName), this,
                          static_cast<HttpCallback>(&AddFriendPopup::callbackAddFriend));
    playEffect("Sound/action_click.mp3");
}

// Answers the empty-name alert, whose delegate is this popup. Nothing has to happen: the popup is
// still open for typing.
void AddFriendPopup::onOk(int) {}

void AddFriendPopup::callbackAddFriend(std::string reply) {
    // Comes before the parsing so that the early return below also ends the indicator.
    stopIndicator();
    rapidjson::Document doc = parseToJson(reply);
    if (doc.HasParseError() || doc.IsNull()) return;
    // Alerts go on the screen; a popup shown over no screen (tests, --start) uses its own parent.
    engine::Node* host = CURRENT_LAYER ? CURRENT_LAYER : getParent();
    if (isOkReply(doc)) {
        const std::string name = szName;  // this popup may go with onCancel
        // host was fetched before this call, since getParent() may no longer give the parent once
        // the popup has closed.
        PopupBase::onCancel(false);
        if (SCENEID == SCENE_FRIEND)
            if (auto* scene = dynamic_cast<FriendScene*>(CURRENT_LAYER)) scene->updateFriend();
        if (host) AlertView::createWithLayer(host, name + " was added as your friend!", 3, false, -1);
        return;
    }
    // A refusal skips onCancel, so the typed name stays for another attempt. The fixed text stands
    // in when the reply has no "msg".
    if (host)
        AlertView::createWithLayer(host, jsonString(doc, "msg").value_or("This player could not be added."),
                                   3, false, -1);
}
