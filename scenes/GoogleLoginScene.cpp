// GoogleLoginScene: layout, the agreement and the two ways in.
#include "scenes/GoogleLoginScene.h"

#include "app/GameState.h"
#include "app/User.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "game/GameBoardManager.h"
#include "net/LoginManager.h"
#include "scenes/SceneFlow.h"
#include "scenes/menus/MenuScreen.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/NavigateView.h"
#include "ui/PopupBase.h"
#include "ui/WidgetFactory.h"

// If the layer cannot be made, the caller still gets the scene, just without content.
engine::Scene* GoogleLoginScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (GoogleLoginScene* layer = create()) scene->addChild(layer);
    return scene;
}

GoogleLoginScene* GoogleLoginScene::create() {
    return engine::makeAutoreleased(new GoogleLoginScene(), [](GoogleLoginScene* l) { return l->init(); });
}

bool GoogleLoginScene::init() {
    if (!engine::Layer::init()) return false;
    setName("GoogleLoginScene");
    CURRENT_LAYER = this;
    LoginManager::getInstance();
    bAgree = false;

    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const float W = size.width;
    newSprite("Images/RegisterUser/registeruser_bg", W / 2, size.height / 2, this, 0, SCALE_STRETCH);
    newSprite("Images/MainMenu/sprLogo", W / 2, getY(210), this, 0, SCALE_FIT);
    // Its scale follows the screen width alone: a width of 640 gives 0.5. The agreement panel
    // below uses the same rule, so the two keep their proportions to each other.
    if (engine::Sprite* description =
            newSprite("Images/RegisterUser/sprDescription1", W / 2, getY(347), this, 0, SCALE_NONE))
        description->setScale(W / 1280);
    newSprite("Images/RegisterUser/sprGame", W / 2, getY(558), this, 0, SCALE_FIT);

    // All buttons of both menus share this handler, and the tag set on each one is what tells them
    // apart in onClick. A button without the right tag would run another button's action.
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    if (engine::Sprite* panel =
            newSprite("Images/RegisterUser/sprAgree", getX(306), getY(783), this, 0, SCALE_NONE)) {
        panel->setName("agreement");
        panel->setScale(W / 1280);
        std::vector<engine::MenuItem*> items;
        // These buttons end up under the panel, so their positions are plain panel coordinates
        // without getX or getY, and they shrink or grow with the panel's scale.
        if (engine::MenuItemImage* terms =
                newButton("Images/RegisterUser/btnTerms", 698, 106, click, true, SCALE_NONE)) {
            terms->setTag(2);
            terms->setName("terms");
            items.push_back(terms);
        }
        if (engine::MenuItemImage* privacy =
                newButton("Images/RegisterUser/btnPrivacy", 531, 32, click, true, SCALE_NONE)) {
            privacy->setTag(3);
            privacy->setName("privacy");
            items.push_back(privacy);
        }
        // The toggle's index and bAgree are two records of one state. It starts on index 1 to
        // match the false set above, and onClick keeps them in step afterwards.
        btnAgree =
            newToggleButton("Images/RegisterUser/check_big_circle_", 957, 110, click, true, SCALE_NONE);
        if (btnAgree) {
            btnAgree->setTag(4);
            btnAgree->setName("agree");
            btnAgree->setSelectedIndex(1);  // items: 0 on, 1 off
            items.push_back(btnAgree);
        }
        // With the menu at the panel's origin, item positions read directly as panel points. A
        // button that could not be made is simply absent from the list.
        engine::Menu* menu = engine::Menu::createWithItems(items);
        menu->setPosition(engine::Vec2(0, 0));
        panel->addChild(menu);
    }

    // The two ways in hang on the layer itself, not on the panel, so they use screen positions.
    std::vector<engine::MenuItem*> ways;
    if (engine::MenuItemImage* guest =
            newButton("Images/RegisterUser/btnPlayAsGuest", W / 2, getY(1030), click, true, SCALE_FIT)) {
        guest->setTag(0);
        guest->setName("guest");
        ways.push_back(guest);
    }
    if (engine::MenuItemImage* google =
            newButton("Images/RegisterUser/btnLoginWithGoogle", W / 2, getY(908), click, true, SCALE_FIT)) {
        google->setTag(1);
        google->setName("signIn");
        ways.push_back(google);
    }
    engine::Menu* menu = engine::Menu::createWithItems(ways);
    menu->setPosition(engine::Vec2(0, 0));
    addChild(menu, 1);
    return true;
}

void GoogleLoginScene::onEnter() {
    engine::Layer::onEnter();
    SCENEID = SCENE_LOGIN;
    // onEnter can run more than once for the same layer; the flag keeps the key listener from
    // being registered again.
    if (!bListening) {
        bListening = true;
        listenForKeys();
    }
}

// Gate for both ways in: true lets the caller go on, false means the alert has been put up and the
// caller must stop.
bool GoogleLoginScene::requireAgreement() {
    if (bAgree) return true;
    AlertView* alert = AlertView::createWithLayer(this, kAgreeText, 3, false, -1);
    alert->setName("AgreeAlert");
    return false;
}

void GoogleLoginScene::onClick(engine::Ref*, int tag) {
    playEffect("Sound/action_click.mp3");
    switch (tag) {
        case 0:
            if (requireAgreement()) playAsGuest();
            break;
        case 1:
            if (!requireAgreement()) break;
            // No scene is opened here. The indicator runs while the platform handles the sign-in,
            // and the outcome arrives outside this method.
            ActivityIndicator::getInstance()->startAnimating(this);
            JNITool::gojava(kBridgeClassPath, "googlePlusLogin", "", 0, 2);
            break;
        case 2:
            openPage(kTermsPage);
            break;
        case 3:
            openPage(kPrivacyPage);
            break;
        case 4:
            bAgree = !bAgree;
            // The index is set from the flag, so the box shows what requireAgreement will test,
            // whatever index the item held.
            if (btnAgree) btnAgree->setSelectedIndex(bAgree ? 0 : 1);
            break;
        default:
            break;
    }
}

// The player becomes a guest before the board download is started, and the home scene opens
// without any result being checked here.
void GoogleLoginScene::playAsGuest() {
    becomeGuest();
    GameBoardManager::getInstance()->downloadGameBoard();
    openHomeScene();
}

void GoogleLoginScene::openPage(const char* page) { openHelpPage(page, BACK_LOGIN); }

void GoogleLoginScene::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (key != engine::KeyCode::Back) return;
    // Back ends the game only with no indicator, no popup and no REMOVE_BACK_KEY. The flag is
    // cleared after every Back, so it holds off a single press.
    if (!ActivityIndicator::me && PopupBase::TOTAL_POPUPS == 0 && !PopupBase::REMOVE_BACK_KEY)
        engine::Director::getInstance()->end();
    PopupBase::REMOVE_BACK_KEY = false;
}
