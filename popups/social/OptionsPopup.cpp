// OptionsPopup: the four rows, the marked choice, the requests and their replies.
#include "popups/social/OptionsPopup.h"

#include "app/GameState.h"
#include "app/TextRules.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/PopupParts.h"
#include "popups/social/ReportPopup.h"
#include "scenes/ResultScene.h"
#include "ui/WidgetFactory.h"

// Runs a dialog in which four toggles act as one radio group and OK carries out the marked choice.
// The row index links the parts: toggle i gets tag i + 3, onClick turns the tag back into nOption,
// and the switch on nOption picks a request or a ReportPopup. The three request callbacks share
// afterReply, which passes the name to the result scene and closes the popup. szName and
// bNotFriend are set once at init and decide both the first row's wording and its request.
const char* const szOption[4] = {"%s %s to Friends", "Hide this player's tagline", "Report player name",
                                 "Report tagline"};

namespace {

const engine::Color3B kTextColor(50, 115, 147);
// From the labels' left edge (136) to short of the panel's right edge.
constexpr float kTextWidth = 380;

// Each replace takes the first "%s" still in the text, so the verb must go in before the name:
// with notFriend true, "%s %s to Friends" becomes "Add %s to Friends", then the short name fills
// the rest. Putting the name last also means that a "%s" inside it is not replaced. The template
// must keep both markers, because replace throws when find returns npos.
std::string friendChoiceText(bool notFriend, const std::string& name) {
    std::string text = szOption[0];
    text.replace(text.find("%s"), 2, notFriend ? "Add" : "Remove");
    text.replace(text.find("%s"), 2, shortName(name));
    return text;
}

}  // namespace

OptionsPopup* OptionsPopup::createWithLayer(engine::Node* parent, const std::string& name, bool notFriend) {
    return engine::makeAutoreleased(
        new OptionsPopup(), [&](OptionsPopup* p) { return p->initWithLayer(parent, name, notFriend); });
}

bool OptionsPopup::initWithLayer(engine::Node* parent, const std::string& name, bool notFriend) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 100, true)) return false;
    // Both fields must be set before createMenu, which builds the first row's text from them.
    szName = name;
    bNotFriend = notFriend;
    createContent();
    createMenu();
    // Needs the toggles that createMenu made. It marks the first row, so OK has a choice to act on
    // from the start.
    updateOption(0);
    return true;
}

void OptionsPopup::createContent() {
    if (engine::Sprite* title = newSprite("Images/Leaderboards/lblOptions", 53, 479, panel, 1, SCALE_NONE)) {
        title->setScale(0.5f);
        title->setAnchorPoint(engine::Vec2(0, 0.5f));
    }
}

void OptionsPopup::createMenu() {
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    const double fit = popupFitFactor();
    // The toggles land at y 405, 325, 270 and 215: the first step down is 80, the others 55, which
    // leaves the first label more room.
    float y = 405;
    for (int i = 0; i < 4; ++i) {
        vToggles[i] = newToggleButton("Images/RegisterUser/check_circle_", 100, y, click, true, SCALE_NONE);
        if (vToggles[i]) {
            // Offset by 3 because tags 1 and 2 belong to the two buttons, which share the same
            // click handler.
            vToggles[i]->setTag(i + 3);
            menu->addItem(vToggles[i]);
        }
        const std::string text = i == 0 ? friendChoiceText(bNotFriend, szName) : szOption[i];
        engine::Label* label = newPanelLabel(text, 32, fit, 136, y, panel, kTextColor);
        vLabels[i] = label;
        if (i == 0) {
            if (label) {
                // The first row holds a player's name, so its length varies. Anchored at its top
                // left corner, 30 above the toggle's y, the label extends downwards from a fixed
                // top edge.
                label->setPosition(136, 435);
                label->setAnchorPoint(engine::Vec2(0, 1));
                label->setHorizontalAlignment(engine::TextHAlignment::Left);
                label->setVerticalAlignment(engine::TextVAlignment::Top);
                label->setDimensions(engine::Size(static_cast<float>(kTextWidth * fit), 0));
            }
            y -= 80;
        } else {
            if (label) {
                label->setAnchorPoint(engine::Vec2(0, 0.5f));
                // The other rows have fixed texts and are fitted to the width instead of being
                // given dimensions.
                fitPanelLabel(label, kTextWidth);
            }
            y -= 55;
        }
    }
    if (engine::MenuItem* dismiss = newButton("Images/Common/btnDismiss", 160, 98, click, true, SCALE_NONE)) {
        dismiss->setTag(1);
        menu->addItem(dismiss);
    }
    if (engine::MenuItem* ok = newButton("Images/Common/btnOk", 415, 98, click, true, SCALE_NONE)) {
        ok->setTag(2);
        menu->addItem(ok);
    }
    panel->addChild(menu, 1);
}

// Index 0 shows a toggle as marked, 1 as unmarked. All four are set on each call, so pressing the
// marked row again leaves it marked. A toggle that could not be made is null and is skipped.
void OptionsPopup::updateOption(int choice) {
    nOption = choice;
    for (int i = 0; i < 4; ++i)
        if (vToggles[i]) vToggles[i]->setSelectedIndex(i == choice ? 0 : 1);
}

void OptionsPopup::onClick(engine::Ref*, int tag) {
    if (tag >= 3 && tag <= 6) {
        // Tag 5, for example, gives choice 2, "Report player name".
        updateOption(tag - 3);
        return;
    }
    if (tag == 1) {
        onCancel(false);
        return;
    }
    if (tag != 2) return;
    playEffect("Sound/action_click.mp3");
    const std::string key = playerClientKey();
    switch (nOption) {
        case 0:
            startIndicator(this);
            // The same flag chose "Add" or "Remove" for the label, so the request matches what the
            // row says.
            if (bNotFriend)
                HttpTools::requestGet(urlAddFriendByName(key, szName), this,
                                      static_cast<HttpCallback>(&OptionsPopup::callbackAddFriend));
            else
                HttpTools::requestGet(urlRemoveFriend(key, szName), this,
                                      static_cast<HttpCallback>(&OptionsPopup::callbackRemoveFriend));
            break;
        case 1:
            startIndicator(this);
            HttpTools::requestGet(urlAddTaglineBanByName(key, szName), this,
                                  static_cast<HttpCallback>(&OptionsPopup::callbackHideTagline));
            break;
        case 2:
        case 3:
            // The report popup goes on this popup's parent, as this one closes next; getParent()
            // is therefore read before onCancel. Choice 2 passes true and reports the name, choice
            // 3 passes false and reports the tagline. No indicator starts here because nothing has
            // been sent yet.
            ReportPopup::createWithLayer(getParent(), nOption == 2, szName);
            onCancel(false);
            break;
        default:
            break;
    }
}

// A reply that isOkReply turns down only stops the indicator: the popup stays open and OK can be
// pressed again. The callbacks pass lambdas without captures, which convert to the plain function
// pointer, so scene and name come in as arguments.
void OptionsPopup::afterReply(const std::string& reply,
                              void (*apply)(engine::Node* scene, const std::string& name)) {
    stopIndicator();
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) return;
    // Must run before onCancel, since szName belongs to this popup.
    apply(CURRENT_LAYER, szName);
    onCancel(false);
}

void OptionsPopup::callbackAddFriend(std::string reply) {
    afterReply(reply, [](engine::Node* scene, const std::string& name) {
        // If the current layer is null or another kind of scene, the cast gives null; no row is
        // updated, but the popup still closes.
        if (auto* result = dynamic_cast<ResultScene*>(scene)) result->addFriendCallback(name);
    });
}

void OptionsPopup::callbackRemoveFriend(std::string reply) {
    afterReply(reply, [](engine::Node* scene, const std::string& name) {
        if (auto* result = dynamic_cast<ResultScene*>(scene)) result->removeFriendCallback(name);
    });
}

// The scene hides the tagline only at this point, so a refused request leaves the row as it was.
void OptionsPopup::callbackHideTagline(std::string reply) {
    afterReply(reply, [](engine::Node* scene, const std::string& name) {
        if (auto* result = dynamic_cast<ResultScene*>(scene)) result->hideTagline(name);
    });
}
