// NavigateView: layout, the six buttons, screen capture and the back key.
#include "ui/NavigateView.h"

#include <algorithm>
#include <map>

#include "app/GameState.h"
#include "app/User.h"
#include "bridge/JNITool.h"
#include "bridge/VXWebView.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/events/EventListener.h"
#include "engine/ui/Menu.h"
#include "net/HttpTools.h"
#include "scenes/HtmlViewScene.h"
#include "scenes/MainScene.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/LeaderboardCell.h"
#include "ui/PopupBase.h"
#include "ui/WidgetFactory.h"

// Builds the top bar as a stretched sprite with a menu on it, and sends both button taps and the
// released back key through onClick, which switches on the button's tag. Going back reads eBack,
// and createBackScene turns that number into a scene: the main scene directly, the others through
// factories registered earlier with setBackScene. Adding, removing and player options run through
// static hooks that must be installed from outside, and each is checked before it is called. The
// key listener lives from onEnter to onExit.
int NavigateView::eBack = BACK_MAIN;

namespace {

// The map is built on first use, so setBackScene can be called even while other static objects are
// still being initialised.
std::map<int, NavigateView::SceneFactory>& backScenes() {
    static std::map<int, NavigateView::SceneFactory> scenes;
    return scenes;
}

const char* const kScreenshotFile = "screenshot.png";

}  // namespace

void NavigateView::setBackScene(int destination, SceneFactory factory) {
    backScenes()[destination] = std::move(factory);
}

// BACK_MAIN is answered before the map is searched, so a factory registered under 0 is not used. A
// number without an entry, or with an empty function, gives null, and goBack then stays on the
// current scene.
engine::Scene* NavigateView::createBackScene(int destination) {
    if (destination == BACK_MAIN) return MainScene::createScene();
    auto found = backScenes().find(destination);
    return found != backScenes().end() && found->second ? found->second() : nullptr;
}

NavigateView* NavigateView::createWithLayer(engine::Node* parent, int add, int remove, int share,
                                            int screenshot, int options) {
    return engine::makeAutoreleased(new NavigateView(), [&](NavigateView* bar) {
        return bar->initWithLayer(parent, add, remove, share, screenshot, options);
    });
}

bool NavigateView::initWithLayer(engine::Node* parent, int add, int remove, int share, int screenshot,
                                 int options) {
    if (!init()) return false;
    if (!setTexture(std::string("Images/Common/sprNavigate.png")))
        engine::log("NavigateView: no bar picture");
    pParent = parent;
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const float rx = size.width / DESIGN_WIDTH, ry = size.height / DESIGN_HEIGHT;
    const float fit = std::min(rx, ry);
    ::setScale(this, SCALE_STRETCH);
    if (parent) parent->addChild(this, 100);
    setAnchorPoint(engine::Vec2(0.5f, 1));
    setPosition(size.width / 2, size.height);

    // On the stretched bar these come out uniformly scaled by fit on screen.
    if (engine::Sprite* logo = newSprite("Images/Common/sprSmallLogo", 178, 79, this, 1, SCALE_NONE)) {
        // The bar's own stretch multiplies its children, so dividing by it leaves fit on both
        // axes. With rx 1.5 and ry 1.2, fit is 1.2 and the logo gets 0.8 by 1.0, which the bar
        // turns into 1.2 by 1.2.
        logo->setScaleX(fit / rx);
        logo->setScaleY(fit / ry);
    }
    // At the origin the menu shares the bar's coordinates, so button positions are given in the
    // bar's space.
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    // The tag is read at the moment of the tap, so it can be set after newButton returns. The bare
    // pointer avoids a reference cycle, since the buttons hang below the bar itself.
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    btnBack = newButton("Images/Common/btnBack", 45, 79, click, true, SCALE_NONE);
    if (btnBack) {
        btnBack->setTag(NAV_BACK);
        btnBack->setScaleX(fit / rx);
        btnBack->setScaleY(fit / ry);
        menu->addItem(btnBack);
    }
    struct Action {
        const char* image;
        int tag;
        int slot;
    };
    const Action actions[] = {{"Images/Common/btnAdd", NAV_ADD, add},
                              {"Images/Common/btnRemove", NAV_REMOVE, remove},
                              {"Images/Common/btnShare", NAV_SHARE, share},
                              {"Images/Common/btnScreenshot", NAV_SCREENSHOT, screenshot},
                              {"Images/Common/btnSetting", NAV_OPTIONS, options}};
    for (const Action& a : actions) {
        if (a.slot < 0) continue;
        // Slots run leftwards 65 apart: slot 0 sits at x 596, slot 2 at 466.
        engine::MenuItemImage* button =
            newButton(a.image, 596.0f - 65.0f * static_cast<float>(a.slot), 79, click, true, SCALE_NONE);
        if (!button) continue;
        button->setTag(a.tag);
        // X keeps the bar's rx, and Y becomes rx / ry times ry, which is rx again. With rx 1.5 and
        // ry 1.2 the factor is 1.25, giving 1.5 on both axes, where the logo and the back button
        // would get 1.2.
        button->setScaleY(rx / ry);  // uniformly W/640 on screen
        menu->addItem(button);
        // Skipped buttons leave no gap here, so setButtonState counts created buttons, not slots
        // or tags. With add at -1 and remove and share present, index 0 is remove and index 1 is
        // share.
        vButtons.push_back(button);
    }
    addChild(menu, 1000);
    return true;
}

void NavigateView::onEnter() {
    engine::Sprite::onEnter();
    // A listener that is still registered is kept, so one key press does not reach the bar twice.
    if (pKeyListener) return;
    pKeyListener = engine::EventListenerKeyboard::create();
    pKeyListener->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        onKeyReleased(key, event);
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        pKeyListener, this);
}

void NavigateView::onExit() {
    if (pKeyListener) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(pKeyListener);
        // Clearing the pointer lets the next onEnter create a fresh listener.
        pKeyListener = nullptr;
    }
    engine::Sprite::onExit();
}

void NavigateView::setButtonState(int index, bool visible) {
    if (index < 0 || index >= static_cast<int>(vButtons.size())) return;
    vButtons[index]->setVisible(visible);
    vButtons[index]->setEnabled(visible);
}

void NavigateView::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (key != engine::KeyCode::Back || ActivityIndicator::me) return;
    // A popup that closed on this same press has already lowered TOTAL_POPUPS, perhaps to 0, so
    // the count alone would let the bar go back too. REMOVE_BACK_KEY still tells of that popup; it
    // is read here first and then cleared, so the next press acts.
    const bool act = PopupBase::TOTAL_POPUPS == 0 && !PopupBase::REMOVE_BACK_KEY;
    PopupBase::REMOVE_BACK_KEY = false;
    if (act) onClick(this, NAV_BACK);
}

void NavigateView::goBack() {
    if (SCENEID == SCENE_RESULT) JNITool::gojava(kBridgeClassPath, "hideBanner", "", 0, 2);
    // Requests and the web view are dropped before the scene lookup, so this happens even when
    // eBack leads nowhere and the current scene stays.
    HttpTools::cancelAllRequest();
    if (HtmlViewScene::webView) HtmlViewScene::webView->removeWebView();
    engine::Scene* next = createBackScene(eBack);
    if (!next) return;
    engine::Director::getInstance()->replaceScene(engine::TransitionSlideInL::create(0.5f, next));
}

void NavigateView::onClick(engine::Ref*, int tag) {
    playEffect("Sound/action_click.mp3");
    // Only the two row-selection alerts below use this layer; the guest alerts and the hooks get
    // pParent.
    engine::Node* layer = CURRENT_LAYER ? CURRENT_LAYER : pParent;
    switch (tag) {
        case NAV_BACK:
            goBack();
            break;
        case NAV_ADD:
            if (openAddFriend)
                openAddFriend(pParent);
            else
                engine::log("NavigateView: adding friends is not available");
            break;
        case NAV_REMOVE:
            // A null ME passes this test and is treated as not being a guest.
            if (ME && ME->bGuest) {
                AlertView::createWithLayer(pParent, "Disabled for guest mode!", 1, false, 1);
                break;
            }
            if (SCENEID == SCENE_FRIEND && removeOnFriends) removeOnFriends(pParent);
            break;
        case NAV_SHARE: {
            // The callback holds its own reference, so the bar outlives a scene change that
            // happens before the capture reports back.
            engine::RefPtr<NavigateView> keep(this);
            engine::Director::getInstance()->captureScreen(
                [keep](bool ok, const std::string& path) { keep->afterCaptured(ok, path); }, kScreenshotFile);
            break;
        }
        case NAV_SCREENSHOT: {
            engine::RefPtr<NavigateView> keep(this);
            engine::Director::getInstance()->captureScreen(
                [keep](bool ok, const std::string& path) { keep->screenshotSave(ok, path); },
                kScreenshotFile);
            break;
        }
        case NAV_OPTIONS: {
            if (ME && ME->bGuest) {
                AlertView::createWithLayer(pParent, "Disabled for guest mode!", 1, false, 1);
                break;
            }
            if (SCENEID != SCENE_RESULT) break;
            // The checks run in order: a row must be selected, it must not be the player's own,
            // and the hook must be installed. The own row is recognised by comparing names, not by
            // the cell's bMe mark.
            LeaderboardCell* selected = LeaderboardCell::selectedCell;
            if (!selected) {
                AlertView::createWithLayer(layer, "Select a player name first.", 1, false, -1);
            } else if (ME && selected->szName == ME->szName) {
                AlertView::createWithLayer(layer, "Select an other name.", 1, false, -1);
            } else if (openPlayerOptions) {
                // The hook's last argument means "not a friend", hence the negation.
                openPlayerOptions(pParent, selected->szName, !selected->bFriend);
            } else {
                engine::log("NavigateView: player options are not available");
            }
            break;
        }
        default:
            break;
    }
}

void NavigateView::afterCaptured(bool succeeded, const std::string& path) {
    if (!succeeded) {
        engine::log("Capture screen failed.");
        return;
    }
    engine::log("%s", path.c_str());
    JNITool::gojava(kBridgeClassPath, "shareImageToGooglePlus", "", 0, 2);
}

// The capture itself writes the file, so only its outcome is logged here.
void NavigateView::screenshotSave(bool succeeded, const std::string& path) {
    if (!succeeded) {
        engine::log("Capture screen failed.");
        return;
    }
    engine::log("Screenshot saved! %s", path.c_str());
}
