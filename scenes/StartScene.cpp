// StartScene: background, the game's name, the status bars, the schedule and the way into the
// pre-game shop.
#include "scenes/StartScene.h"

#include <cstdio>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/LifeManager.h"
#include "app/SecondTick.h"
#include "app/User.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "game/GameBoardManager.h"
#include "popups/ShopPopup.h"
#include "ui/ActivityIndicator.h"
#include "ui/PopupBase.h"
#include "ui/StatusView.h"
#include "ui/WidgetFactory.h"

namespace {

// The joinable window and the board download, as the main scene has them.
constexpr int kLastJoinSecond = 110;
constexpr int kBoardDownloadSecond = 140;
// The countdown's zero point: at second 120 the line shows 145 - 120 = 25 seconds.
constexpr int kCycleEnd = 145;

}  // namespace

engine::Scene* StartScene::createScene(bool outOfLives) {
    engine::Scene* scene = engine::Scene::create();
    if (StartScene* layer = create()) {
        scene->addChild(layer);
        // The alert needs a finished layer as its parent, so it is added here, after init has
        // succeeded, and not inside init.
        if (outOfLives) layer->showOutOfLivesAlert();
    }
    return scene;
}

StartScene* StartScene::create() {
    return engine::makeAutoreleased(new StartScene, [](StartScene* layer) { return layer->init(); });
}

bool StartScene::init() {
    if (!initWithColor(engine::Color4B(0, 0, 0, 255))) return false;
    setName("StartScene");
    listenForKeys();
    SCENEID = SCENE_MAIN;
    CURRENT_LAYER = this;
    // Created only when there is none, so a clock correction that was set earlier is kept. The
    // update further down needs the object.
    if (!GAMETIME) GAMETIME = new GameTime(0, 0);

    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    newSprite("Images/Game/GUI/bg_1", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
    // The fit factor goes into the font size and the label is created with SCALE_NONE, so the
    // factor is not applied twice.
    int fontSize = static_cast<int>(72 * getFitScale());
    if (engine::Label* title = newLabel("Lustrax", "Fonts/ROBOTO-BLACK.TTF", fontSize, getX(320), getY(500),
                                        this, 1, SCALE_NONE)) {
        title->setName("title");
        title->setColor(engine::Color3B(255, 255, 255));
    }

    // The bars, as the main scene places them. The life manager runs the refill, also for a
    // guest who has no life left to start the game that would otherwise create it; before
    // sign-in there is no player whose lives could refill.
    if (!ME->szName.empty()) LifeManager::getInstance();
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

    // The tag is read at the click, not now, so it is enough that it is set after the button is
    // created.
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    if (engine::MenuItemImage* play =
            newButton("Images/MainMenu/btnPlay", getX(320), getY(760), click, true, SCALE_FIT)) {
        play->setTag(START_TAG_PLAY);
        play->setName("play");
        engine::Menu* menu = engine::Menu::createWithItems({play});
        // With the menu at the origin, the button's own coordinates are already screen positions.
        menu->setPosition(engine::Vec2(0, 0));
        addChild(menu, 2);
    }
    lblProgress = newLabel("", "Fonts/ROBOTO-BLACK.TTF", static_cast<int>(25 * getFitScale()), getX(320),
                           getY(860), this, 1, SCALE_NONE);
    if (lblProgress) {
        lblProgress->setName("progress");
        lblProgress->setColor(engine::Color3B(255, 255, 255));
    }
    // The clock is brought up to date and shown once by hand; otherwise the line, created empty,
    // would stay blank until the first tick.
    GAMETIME->update();
    showProgress(GAMETIME->nCycleTime);
    // The manager may be null here, because it was not asked for when the player has no name.
    if (LifeManager::me) LifeManager::me->showCountdown();
    SecondTick::start(this, [this](int cycleSecond) { showProgress(cycleSecond); });
    return true;
}

void StartScene::onClick(engine::Ref*, int tag) {
    playEffect("Sound/action_click.mp3");
    if (tag == START_TAG_PLAY) startGame();
}

void StartScene::startGame() {
    if (ME->nLife >= 1) {
        // An open shop is removed first, so that a second tap on PLAY does not stack another one
        // on top of it.
        if (ShopPopup::instance) ShopPopup::instance->removeFromParent();
        engine::Size size = engine::Director::getInstance()->getVisibleSize();
        ShopPopup::createWithLayer(this, SHOP_POWERUP, engine::Vec2(size.width / 2, size.height / 2), true);
        return;
    }
    showOutOfLivesAlert();
}

void StartScene::showOutOfLivesAlert() {
    AlertView::createWithLayer(
        this, "Oops! You are out of lives. Please wait for them to refill or purchase now!", 3, false, -1);
}

// Picks the line from the cycle second: 100 gives "jump in! (10)", 120 gives "Next game in 25
// seconds", the first call from 140 on gives the download text, and 141 after that gives "Next
// game in 4 seconds".
void StartScene::showProgress(int s) {
    char text[64];
    if (s <= kLastJoinSecond) {
        // Arms the download again for the new cycle. The flag set after second 140 would otherwise
        // block every later board.
        bNextRequested = false;
        std::snprintf(text, sizeof text, "Game in progress: jump in! (%d)", kLastJoinSecond - s);
    } else if (s >= kBoardDownloadSecond && !bNextRequested) {
        // Once per cycle, also when a late frame skipped second 140 itself.
        bNextRequested = true;
        if (!g_mApi.empty()) GameBoardManager::getInstance()->downloadGameBoard();
        std::snprintf(text, sizeof text, "Downloading Game Board!");
    } else {
        // Also reached from second 140 on, once the download has been requested.
        std::snprintf(text, sizeof text, "Next game in %d seconds", kCycleEnd - s);
    }
    if (lblProgress) lblProgress->setString(text);
}

void StartScene::onKeyReleased(engine::KeyCode key, engine::Event*) {
    // While the activity indicator is up the key is dropped entirely, and REMOVE_BACK_KEY keeps
    // its value.
    if (key != engine::KeyCode::Back || ActivityIndicator::me) return;
    // An open shop takes the key before the quit alert does, so the first press closes the shop
    // and only a later one asks about quitting.
    if (PopupBase::TOTAL_POPUPS == 0 && !PopupBase::REMOVE_BACK_KEY) {
        if (ShopPopup::instance) {
            ShopPopup::instance->onCancel(false);
        } else {
            AlertView* alert =
                AlertView::createWithLayer(this, "Would you like to quit game now?", 1, true, 1);
            alert->setDelegate(this);
        }
    }
    // The flag swallows a single press: that press finds it set, does nothing else and clears it,
    // and the next one works again.
    PopupBase::REMOVE_BACK_KEY = false;
}

// The tag is not checked, since this class sets itself as delegate for the quit alert only.
void StartScene::onOk(int) { engine::Director::getInstance()->end(); }
