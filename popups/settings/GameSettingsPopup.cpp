// GameSettingsPopup: captions, the two switches, close and sign-out.
#include "popups/settings/GameSettingsPopup.h"

#include "app/GameState.h"
#include "app/LifeManager.h"
#include "app/User.h"
#include "bridge/JNITool.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "popups/PopupParts.h"
#include "scenes/SceneFlow.h"
#include "ui/WidgetFactory.h"

namespace {
// Shows the settings panel with switches for sound effects and the lives notification, a close
// button and a sign-out button. createContent places the captions and createMenu the four items,
// whose tags 1 to 4 choose the action in onClick. The switches mirror two globals: a tap flips the
// global, sets the switch from it and saves. Signing out clears the client key in the store and in
// memory, opens the sign-in scene and closes the popup.
const engine::Color3B kCaptionColor(50, 115, 147);
}

GameSettingsPopup* GameSettingsPopup::createWithLayer(engine::Node* parent) {
    return engine::makeAutoreleased(new GameSettingsPopup(),
                                    [&](GameSettingsPopup* p) { return p->initWithLayer(parent); });
}

bool GameSettingsPopup::initWithLayer(engine::Node* parent) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 100, true)) return false;
    createContent();
    createMenu();
    return true;
}

void GameSettingsPopup::createContent() {
    const double s = popupFitFactor();
    newPanelLabel("Settings", 40, s, 287, 479, panel, engine::Color3B(108, 43, 43));
    engine::Label* effects = newPanelLabel("Sound Effects:", 30, s, 108, 395, panel, kCaptionColor);
    // Has to come before the bounding box is read below. A caption 200 wide spans 108 to 308 with
    // this anchor, but would span 8 to 208 if anchored at its middle.
    if (effects) effects->setAnchorPoint(engine::Vec2(0, 0.5f));
    if (engine::Label* heading = newPanelLabel("Notification", 30, s, 108, 325, panel, kCaptionColor))
        heading->setAnchorPoint(engine::Vec2(0, 0.5f));
    // "Lives Full:" ends where "Sound Effects:" ends: the two switch captions right-aligned.
    const float right = effects ? effects->getBoundingBox().getMaxX() : 108;
    if (engine::Label* full = newPanelLabel("Lives Full:", 30, s, right, 275, panel, kCaptionColor))
        full->setAnchorPoint(engine::Vec2(1, 0.5f));
}

void GameSettingsPopup::createMenu() {
    // All four items share this callback. It reads the tag at the tap, so the tags can be assigned
    // after the items are made.
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    tglEffect = newToggleButton("Images/Settings/toggle", 411, 395, click, true, SCALE_NONE);
    tglNotification = newToggleButton("Images/Settings/toggle", 411, 275, click, true, SCALE_NONE);
    engine::MenuItem* close = newButton("Images/Shop/btn_close", 500, 580, click, true, SCALE_NONE);
    engine::MenuItem* logout = newButton("Images/Common/btnLogout", 287, 145, click, true, SCALE_NONE);
    int tag = 1;
    for (engine::MenuItem* item : {static_cast<engine::MenuItem*>(tglEffect),
                                   static_cast<engine::MenuItem*>(tglNotification), close, logout}) {
        if (item) {
            item->setTag(tag);
            menu->addItem(item);
        }
        // Counts on even when an item could not be made, so close remains 3 and sign-out 4 if a
        // switch is missing.
        ++tag;
    }
    panel->addChild(menu, 1);
    // Index 0 shows the switch as on and 1 as off.
    if (tglEffect) tglEffect->setSelectedIndex(g_bEffect ? 0 : 1);
    if (tglNotification) tglNotification->setSelectedIndex(g_bLifeNotification ? 0 : 1);
}

void GameSettingsPopup::onClick(engine::Ref*, int tag) {
    switch (tag) {
        case 1:
            g_bEffect = !g_bEffect;
            // Set from the global rather than left to the item, so the picture cannot drift from
            // the saved setting.
            if (tglEffect) tglEffect->setSelectedIndex(g_bEffect ? 0 : 1);
            saveGameInfo();
            playEffect("Sound/action_click.mp3");  // heard only when the effects were switched on
            break;
        case 2:
            g_bLifeNotification = !g_bLifeNotification;
            if (tglNotification) tglNotification->setSelectedIndex(g_bLifeNotification ? 0 : 1);
            // Switching off cancels the notification. Switching on updates it only with fewer than
            // 5 lives, as there is no refill to announce at full.
            if (!g_bLifeNotification)
                LifeManager::getInstance()->cancelNotification();
            else if (ME && ME->nLife < 5)
                LifeManager::getInstance()->updateNotification();
            saveGameInfo();
            playEffect("Sound/action_click.mp3");
            break;
        case 3:
            onCancel(false);
            break;
        case 4:
            signOut();
            break;
        default:
            break;
    }
}

// Ends the session in a fixed order: the stored key, the keys in memory, the scene change, the
// platform's sign-out and last the popup itself.
void GameSettingsPopup::signOut() {
    playEffect("Sound/action_click.mp3");
    engine::KeyValueStore::shared().setString("ClientKey", "");
    // The key in memory goes too: nothing sent after signing out may speak for the player.
    g_szClientKey.clear();
    // Read into a local before the scene change, so the test below does not depend on the record
    // afterwards. Without a record the player counts as no guest, and the platform is told to log
    // out.
    const bool guest = ME && ME->bGuest;
    if (ME) ME->szClientKey.clear();
    // The sign-in scene is on its way before the platform's logouted can answer, so that answer
    // does not open a second one (as the main scene's sign-out does).
    openSignInScene();
    if (!guest) JNITool::gojava(kBridgeClassPath, "logOut", "", 0, 2);
    onCancel(false);
}
