// TaglineEditPopup: layout, the field, the request and its reply.
#include "popups/social/TaglineEditPopup.h"

#include "app/GameState.h"
#include "app/TextRules.h"
#include "app/User.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/TextField.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/PopupParts.h"
#include "scenes/MainScene.h"
#include "ui/AlertView.h"
#include "ui/WidgetFactory.h"

// Edits the player's tagline in one text field, posts it and writes the server's version back to
// ME and the main scene. The static mainScene links the steps: initWithLayer remembers it in
// pOpener, onClick sends only while it is set, and the callback uses it to update the scene, then
// clears it. szTagline carries the text from ME through the field into the request.
MainScene* TaglineEditPopup::mainScene = nullptr;

TaglineEditPopup* TaglineEditPopup::createWithLayer(engine::Node* parent) {
    return engine::makeAutoreleased(new TaglineEditPopup(),
                                    [&](TaglineEditPopup* p) { return p->initWithLayer(parent); });
}

bool TaglineEditPopup::initWithLayer(engine::Node* parent) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 100, true)) return false;
    // Remembered so that onExit clears mainScene only if it still points at this popup's scene,
    // and leaves a different one alone.
    pOpener = mainScene;
    // Must come before createContent, which gives this text to the field and then reads back what
    // the field kept. Without a player record the field starts empty.
    szTagline = ME ? ME->szTagline : "";
    createContent();
    createMenu();
    return true;
}

void TaglineEditPopup::onExit() {
    // The scene it points at may go next; nothing may call into it through this popup's pointer.
    if (mainScene && mainScene == pOpener) mainScene = nullptr;
    PopupBase::onExit();
}

void TaglineEditPopup::createContent() {
    if (engine::Sprite* title = newSprite("Images/MainMenu/lblSetTagline", 287.5f, 479, panel, 1, SCALE_NONE))
        title->setScale(0.5f);
    if (engine::Sprite* text =
            newSprite("Images/MainMenu/lblTaglineDescription", 287.5f, 366, panel, 1, SCALE_NONE))
        text->setScale(0.5f);
    newSprite("Images/RegisterUser/sprSeparate", 287.5f, 191, panel, 1, SCALE_NONE);
    txtTagline = newPopupTextField(
        "Set Your Tagline", szTagline, TAGLINE_MAX_CHARS, 287.5f, 200, panel,
        [this](engine::TextField* sender, engine::TextFieldEvent type) { textfieldEvent(sender, type); });
    // The field keeps what fits its limit; that is what OK sends.
    if (txtTagline) szTagline = txtTagline->getString();
}

void TaglineEditPopup::createMenu() {
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    if (engine::MenuItem* ok = newButton("Images/Common/btnOk", 415, 108, click, true, SCALE_NONE)) {
        ok->setTag(1);
        menu->addItem(ok);
    }
    if (engine::MenuItem* cancel = newButton("Images/Common/btnCancel", 160, 108, click, true, SCALE_NONE)) {
        cancel->setTag(2);
        menu->addItem(cancel);
    }
    panel->addChild(menu, 1);
}

void TaglineEditPopup::textfieldEvent(engine::TextField* sender, engine::TextFieldEvent) {
    if (sender) szTagline = sender->getString();
}

void TaglineEditPopup::onClick(engine::Ref*, int tag) {
    if (tag == 2) {
        onCancel(false);
        // mainScene is static, so this write does not touch the popup, which may be gone after
        // onCancel.
        mainScene = nullptr;
        return;
    }
    if (tag != 1) return;
    // The indicator is placed on the main scene, not on this popup, so the pointer is needed for
    // more than the later update. When it is null, OK only plays the sound.
    if (mainScene) {
        if (txtTagline) szTagline = txtTagline->getString();
        startIndicator(mainScene);
        // The tagline travels in the URL; the POST body is empty.
        HttpTools::requestPost(urlSetTagline(playerClientKey(), szTagline), "", this,
                               static_cast<HttpCallback>(&TaglineEditPopup::callBackAddTagline));
    }
    playEffect("Sound/action_click.mp3");
}

void TaglineEditPopup::callBackAddTagline(std::string reply) {
    stopIndicator();
    rapidjson::Document doc = parseToJson(reply);
    // Returns without clearing mainScene, so after an unreadable reply OK can send again.
    if (doc.HasParseError() || doc.IsNull()) return;
    engine::Node* host = CURRENT_LAYER ? CURRENT_LAYER : getParent();
    if (isOkReply(doc)) {
        // Copied before onCancel, because closing can lead to onExit, which sets mainScene to
        // null; the scene would then miss its update.
        MainScene* owner = mainScene;
        onCancel(false);
        // Taken from the reply's "tl" and not from szTagline, so ME and the scene both get the
        // server's text. A reply without "tl" gives an empty tagline.
        const std::string tagline = jsonString(doc, "tl").value_or("");
        if (ME) ME->szTagline = tagline;
        if (owner) owner->updateTagline(tagline);
        if (host) AlertView::createWithLayer(host, "Setting of Tagline was successful!", 3, false, -1);
    } else if (host) {
        AlertView::createWithLayer(host, "Setting of Tagline was failed!", 3, false, -1);
    }
    mainScene = nullptr;
}
