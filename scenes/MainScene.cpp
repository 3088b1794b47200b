// MainScene: build, menu, buttons, the schedule tick, the start of a game and the back key.
#include "scenes/MainScene.h"

#include <cstdio>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/LifeManager.h"
#include "app/SecondTick.h"
#include "app/User.h"
#include "bridge/JNITool.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "popups/ShopPopup.h"
#include "scenes/SceneFlow.h"
#include "ui/ActivityIndicator.h"
#include "ui/FittedLabel.h"
#include "ui/NavigateView.h"
#include "ui/PopupBase.h"
#include "ui/StatusView.h"
#include "ui/WidgetFactory.h"

// Builds the home screen and drives its play button from the shared game clock. init sets the
// shared state first and then adds the pieces, with buildMenu last, which primes the schedule
// display once and hands updateProgressThread to SecondTick. Each tick turns the cycle second and
// bAutoStart into nMenuState, and showMenuState turns that into the one play button shown. Button
// taps meet in onClick, which opens another scene, calls the platform, signs out, or starts a game
// through startGame, the same method the automatic start uses.
const char* const szLeague[6] = {"Unrated", "Bronze", "Silver", "Gold", "Diamond", "Platinum"};
// Indexed by nMenuState and used as a printf format, so the order must follow MainMenuState and
// each text must take exactly one int.
const char* const szProgress[3] = {"Game in progress: jump in! (%d)", "Auto start in %d seconds",
                                   "Next game in %d seconds"};

namespace {

// Both ends are inclusive: a game can be joined from 26 through 110. The joining line shows 84 at
// second 26 and 0 at 110; the waiting line shows 34 at 111.
constexpr int kFirstJoinSecond = 26;
constexpr int kLastJoinSecond = 110;
constexpr int kBoardSecond = 140;
constexpr int kCycleEnd = 145;

const char* const kOutOfLives = "Oops! You are out of lives. Please wait for them to refill or purchase now!";

engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

// Fitted on the scene: font size N*fit, no further scale.
engine::Label* sceneLabel(const std::string& text, int size, float x, float y, engine::Node* parent, int z,
                          const engine::Color3B& color) {
    engine::Label* label =
        newLabel(text, "Fonts/ROBOTO-BLACK.TTF", fittedFontSize(size), x, y, parent, z, SCALE_NONE);
    if (label) label->setColor(color);
    return label;
}

}  // namespace

engine::Scene* MainScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    // If the layer cannot be created, the caller still gets a scene, but an empty one.
    if (MainScene* layer = create()) scene->addChild(layer);
    return scene;
}

MainScene* MainScene::create() {
    return engine::makeAutoreleased(new MainScene(), [](MainScene* s) { return s->init(); });
}

bool MainScene::init() {
    if (!engine::Layer::init()) return false;
    setName("MainScene");
    // A shop popup of an earlier scene is gone with it.
    ShopPopup::instance = nullptr;
    listenForKeys();
    listenForTouches(true);
    // callbackGetProfileImage drops its reply unless SCENEID still has this value.
    SCENEID = SCENE_MAIN;
    CURRENT_LAYER = this;
    // An existing clock is kept; buildMenu uses GAMETIME without a test, so it must exist by then.
    if (!GAMETIME) GAMETIME = new GameTime(0, 0);
    // The refill runs wherever the bars are shown; before sign-in there is no player to refill.
    if (!ME->szName.empty()) LifeManager::getInstance();

    buildBackground();
    buildStatusBars();
    buildProfilePanel();
    buildLeagueView();
    buildMenu();
    JNITool::gojava(kBridgeClassPath, "hideBanner", "", 0, 2);
    return true;
}

void MainScene::onEnter() {
    engine::Layer::onEnter();
    // The flag is set before asking, so a layer that enters the stage again does not ask twice.
    // Guests send no request.
    if (!ME->bGuest && !bExtrasRequested) {
        bExtrasRequested = true;
        requestProfileExtras();
    }
}

void MainScene::onExit() {
    // A following scene may have put itself here while it was being built, before this one leaves;
    // clearing without the test would wipe its pointer.
    if (CURRENT_LAYER == this) CURRENT_LAYER = nullptr;
    engine::Layer::onExit();
}

void MainScene::buildBackground() {
    const engine::Size size = visibleSize();
    newSprite("Images/Game/GUI/bg_14", size.width / 2, size.height / 2, this, 1, SCALE_STRETCH);
    newSprite("Images/MainMenu/sprLogo", size.width / 2, getY(270), this, 1, SCALE_FIT);
    // With a league assigned, the text moves up by 50 design units, as the profile panel does, to
    // make room for the league view below.
    if (engine::Label* welcome = sceneLabel("WELCOME", 40, size.width / 2, getY(leagueIndex() ? 400 : 450),
                                            this, 2, engine::Color3B(255, 255, 255)))
        welcome->setName("welcome");
}

void MainScene::buildStatusBars() {
    const struct {
        StatusViewType type;
        int x;
        int amount;
    } bars[] = {{STATUS_GOLD, 116, ME->nGold}, {STATUS_GEM, 320, ME->nGem}, {STATUS_LIFE, 524, ME->nLife}};
    for (const auto& bar : bars) {
        if (StatusView* view =
                StatusView::createWithLayer(this, bar.type, engine::Vec2(getX(bar.x), getY(66)), false))
            view->updateAmount(bar.amount);
    }
    // The manager can be missing here, because init creates it only for a player with a name.
    if (LifeManager::me) LifeManager::me->showCountdown();
}

void MainScene::buildMenu() {
    const engine::Size size = visibleSize();
    // Scales the sideways offsets to the screen: at rx 1.5 the 120 units between neighbours become
    // 180, so the bottom row keeps its proportions.
    const float rx = size.width / DESIGN_WIDTH;
    // The first three share one position; showMenuState decides which of them is seen. The tags
    // also index vButtons, so a new one above MAIN_SETTING needs a larger array.
    const struct {
        int tag;
        const char* name;
        float x;
        int y;
    } buttons[] = {
        {MAIN_PLAY, "Play", size.width / 2, 895},
        {MAIN_AUTO, "Auto", size.width / 2, 895},
        {MAIN_WAIT, "Wait", size.width / 2, 895},
        {MAIN_LEADERBOARD, "Leaderboard", size.width / 2 - 240 * rx, 1060},
        {MAIN_STATISTIC, "Statistic", size.width / 2 - 120 * rx, 1060},
        {MAIN_FRIENDS, "Friends", size.width / 2, 1060},
        {MAIN_SETTING, "Setting", size.width / 2 + 240 * rx, 1060},
        {MAIN_SOCIAL, "Social", size.width / 2 + 120 * rx, 1060},
    };
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    for (const auto& b : buttons) {
        engine::MenuItemImage* item =
            newButton(std::string("Images/MainMenu/btn") + b.name, b.x, getY(b.y), click, true, SCALE_FIT);
        // A button that could not be made leaves a null slot in vButtons, which is why
        // showMenuState tests its pointers.
        if (!item) continue;
        item->setTag(b.tag);
        item->setName(b.name);
        menu->addChild(item);
        vButtons[b.tag] = item;
    }
    addChild(menu, 2);
    btnPlay = vButtons[MAIN_PLAY];
    btnAuto = vButtons[MAIN_AUTO];
    btnWait = vButtons[MAIN_WAIT];

    // Ten degrees every half second, so a full turn takes 18 seconds.
    if (engine::Sprite* glory =
            newSprite("Images/MainMenu/sprGlorry", getX(102), getY(180), this, 0, SCALE_FIT))
        glory->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.5f, 10)));
    lblProgress =
        sceneLabel(szProgress[0], 25, size.width / 2, getY(980), this, 1, engine::Color3B(255, 255, 255));
    if (lblProgress) lblProgress->setName("progress");

    // Refreshed first so that the call below reads the current second. That call settles which
    // play button shows without waiting for the first tick; bAutoStart is still false, so it
    // cannot start a game.
    GAMETIME->update();
    updateProgressThread(GAMETIME->nCycleTime);
    bAutoStart = false;
    SecondTick::start(this, [this](int cycleSecond) { updateProgressThread(cycleSecond); });
}

engine::MenuItem* MainScene::getButton(int tag) const {
    // Kept apart because its tag, 9, lies past the end of vButtons. The pointer is null unless the
    // player is a guest.
    if (tag == MAIN_SWITCH_USER) return btnSwitchUser;
    return tag >= MAIN_PLAY && tag <= MAIN_SETTING ? vButtons[tag] : nullptr;
}

void MainScene::updateProgressThread(int s) {
    char text[64];
    if (s < kFirstJoinSecond || s > kLastJoinSecond) {
        // The waiting states differ just in bAutoStart, so a tap on Wait shows as Auto from the
        // next tick on.
        nMenuState = bAutoStart ? MENU_AUTO : MENU_WAIT;
        if (s >= kBoardSecond && !bBoardRequested) {
            // Once between games, also when a late frame skipped second 140 itself.
            bBoardRequested = true;
            // The flag above is set even when g_mApi is empty, so the board is not tried again
            // until a game has opened and closed. The download text lasts for this one call;
            // second 141 counts down again from 4.
            if (!g_mApi.empty()) GameBoardManager::getInstance()->downloadGameBoard();
            std::snprintf(text, sizeof text, "Downloading Game Board!");
        } else {
            std::snprintf(text, sizeof text, szProgress[nMenuState], kCycleEnd - s);
        }
    } else {
        // Reopens the request for the next stretch between games.
        bBoardRequested = false;
        if (bAutoStart) {
            // Cleared before starting, or every later tick of the joining time would open the shop
            // again. Without a life the start is skipped silently, where startGame would raise an
            // alert. The early return leaves label and button as they were until the next tick
            // takes the joining path.
            bAutoStart = false;
            if (ME->nLife > 0) startGame();
            return;
        }
        nMenuState = MENU_JUMP_IN;
        std::snprintf(text, sizeof text, szProgress[MENU_JUMP_IN], kLastJoinSecond - s);
    }
    if (lblProgress) lblProgress->setString(text);
    showMenuState();
}

void MainScene::showMenuState() {
    // The order must match MainMenuState, as the index is compared with nMenuState. Hidden buttons
    // are disabled too, since all three lie on the same spot.
    engine::MenuItem* states[] = {btnPlay, btnAuto, btnWait};
    for (int i = 0; i < 3; ++i) {
        if (!states[i]) continue;
        states[i]->setVisible(nMenuState == i);
        states[i]->setEnabled(nMenuState == i);
    }
}

void MainScene::onClick(engine::Ref*, int tag) {
    // Happens on every tap, even one that is then refused to a guest or that only sets bAutoStart.
    HttpTools::cancelAllRequest();
    playEffect("Sound/action_click.mp3");
    const bool guestRefused =
        ME->bGuest && (tag == MAIN_LEADERBOARD || tag == MAIN_STATISTIC || tag == MAIN_FRIENDS);
    if (guestRefused) {
        AlertView::createWithLayer(this, "Disabled for guest mode!", 1, false, 1);
        return;
    }
    switch (tag) {
        case MAIN_PLAY:
            startGame();
            break;
        // The automatic start is already set and stays set; a tap does not take it back.
        case MAIN_AUTO:
            break;
        case MAIN_WAIT:
            bAutoStart = true;
            break;
        case MAIN_LEADERBOARD:
            JNITool::gojava(kBridgeClassPath, "showLeaderboard", "", 0, 2);
            break;
        case MAIN_STATISTIC:
            // Calling an empty std::function throws, so each factory is tested before use.
            if (createStatisticScene) openScene(createStatisticScene());
            break;
        case MAIN_FRIENDS:
            if (createFriendScene) openScene(createFriendScene());
            break;
        case MAIN_SOCIAL:
            JNITool::gojava(kBridgeClassPath, "googleCommunity", "", 0, 2);
            break;
        case MAIN_SETTING:
            if (createSettingScene) openScene(createSettingScene());
            break;
        case MAIN_SWITCH_USER:
            signOut();
            break;
        default:
            break;
    }
}

void MainScene::openScene(engine::Scene* scene) {
    if (!scene) return;
    // The new scene is already built at this point, so requests it sent during its creation are
    // cancelled as well; it should send them from onEnter, as this scene does.
    HttpTools::cancelAllRequest();
    NavigateView::eBack = BACK_MAIN;
    engine::Director::getInstance()->replaceScene(engine::TransitionSlideInR::create(0.5f, scene));
}

void MainScene::signOut() {
    // With no stored key, the next start of the app leads to the sign-in scene instead of signing
    // this player in again.
    engine::KeyValueStore::shared().setString("ClientKey", "");
    // The sign-in scene is on its way before the platform's logouted can answer, so that answer
    // does not open a second one.
    openSignInScene();
    if (!ME->bGuest) JNITool::gojava(kBridgeClassPath, "logOut", "", 0, 2);
}

void MainScene::startGame() {
    if (ME->nLife >= 1) {
        // The automatic start can come while a shop is already open; the old one is removed so
        // that two do not stack.
        if (ShopPopup::instance) ShopPopup::instance->removeFromParent();
        const engine::Size size = visibleSize();
        ShopPopup::createWithLayer(this, SHOP_POWERUP, engine::Vec2(size.width / 2, size.height / 2), true);
        return;
    }
    AlertView::createWithLayer(this, kOutOfLives, 3, false, -1);
}

void MainScene::onKeyReleased(engine::KeyCode key, engine::Event*) {
    // While the activity indicator is up the key does nothing, and REMOVE_BACK_KEY keeps its value
    // for a later press.
    if (key != engine::KeyCode::Back || ActivityIndicator::me) return;
    if (PopupBase::TOTAL_POPUPS == 0 && !PopupBase::REMOVE_BACK_KEY) {
        if (ShopPopup::instance) {
            ShopPopup::instance->onCancel(false);
        } else {
            AlertView* alert =
                AlertView::createWithLayer(this, "Would you like to quit game now?", 1, true, 1);
            alert->setDelegate(this);
        }
    }
    // The flag swallows a single press: this one did nothing because of it, and the next is
    // handled normally.
    PopupBase::REMOVE_BACK_KEY = false;
}

// The tag is not looked at, so OK on any alert that has this scene as its delegate ends the app.
void MainScene::onOk(int) { engine::Director::getInstance()->end(); }

void MainScene::onCancel(int) {}
