// LoadingScene: the logo, the three loading steps and where they lead.
#include "scenes/LoadingScene.h"

#include <algorithm>
#include <cstdio>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "bridge/BridgeCallbacks.h"
#include "bridge/JNITool.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "net/LoginManager.h"
#include "net/ServerApi.h"
#include "platform/DesktopPlatform.h"
#include "scenes/SceneFlow.h"
#include "ui/ActivityIndicator.h"
#include "ui/PopupBase.h"
#include "ui/WidgetFactory.h"

namespace {

// Design coordinates (x from the left, y from the top).
const engine::Vec2 ptStart[6] = {{372, 488}, {348, 472}, {351, 475}, {320, 450}, {300, 440}, {305, 442}};
// All six slices end on this point. The fourth also starts there, so it stands still for its half
// second.
const engine::Vec2 ptTarget(320, 450);
const engine::Vec2 ptLogo(320, 678);
const engine::Vec2 ptLoadingBar(320, 1068);
// The retry line sits under the bar (whose frame ends at about 1088).
const int kRetryLineY = 1108;

// Fractions are dropped before scaling, so design points should be whole numbers.
engine::Vec2 designPoint(const engine::Vec2& p) {
    return engine::Vec2(getX(static_cast<int>(p.x)), getY(static_cast<int>(p.y)));
}

// The text getters return references, so they need a string that outlives the call when there is
// no label to read.
const std::string kEmpty;

}  // namespace

// Indexed by nStep, so the order must match the branches in action().
const char* const LoadingScene::szNotify[3] = {"Getting time correction...", "Getting config file...",
                                               "Logging in..."};

// The pause doubles with each failure up to a ceiling: attempts 1 to 5 give 1, 2, 4, 8 and 16 s,
// and the sixth reaches 32 and is cut to 30. The loop stops once the pause passes 30, so a large
// attempt count neither loops long nor overflows.
float LoadingScene::retryPause(int attempt) {
    float pause = 1;
    for (int i = 1; i < attempt && pause < 30; ++i) pause *= 2;
    return std::min(pause, 30.0f);
}

engine::Scene* LoadingScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (LoadingScene* layer = create()) scene->addChild(layer);
    return scene;
}

LoadingScene* LoadingScene::create() {
    return engine::makeAutoreleased(new LoadingScene(), [](LoadingScene* l) { return l->init(); });
}

bool LoadingScene::init() {
    GAMETIME->update();
    if (!initWithColor(engine::Color4B(0, 0, 0, 255))) return false;
    setName("LoadingScene");
    SCENEID = SCENE_LOADING;
    CURRENT_LAYER = this;
    LoginManager::getInstance();
    // -1 means undecided, 0 leads to the tutorial and 1 to the home scene.
    nResult = -1;
    bLogoDone = false;
    nStep = 0;

    // The logo starts here and the steps start in onEnter, so the two run side by side. Whichever
    // finishes last calls loginResult.
    logoAnimation(0);

    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    engine::Vec2 barPoint = designPoint(ptLoadingBar);
    engine::Sprite* frame =
        newSprite("Images/Loading/sprLoadingView", barPoint.x, barPoint.y, this, 1, SCALE_FIT);
    texBar = engine::TextureCache::getInstance().addImage("Images/Loading/sprLoadingBar.png");
    if (frame && texBar) {
        frame->setName("loadingFrame");
        sprBar = engine::Sprite::createWithTexture(texBar);
        sprBar->setName("loadingBar");
        // Anchored at its left edge, the bar grows to the right as updateLoadingBar widens the
        // visible part.
        sprBar->setAnchorPoint(engine::Vec2(0, 0.5f));
        sprBar->setPosition(0, frame->getContentSize().height / 2);
        frame->addChild(sprBar);
    }
    // Hides the bar at once; otherwise the full texture would show as a finished bar.
    updateLoadingBar(0);

    int fontSize = static_cast<int>(20 * getFitScale());
    lblStatus =
        newLabel(" ", "Fonts/ROBOTO-BLACK.TTF", fontSize, size.width / 2, getY(1034), this, 1, SCALE_NONE);
    if (lblStatus) {
        lblStatus->setName("status");
        lblStatus->setColor(engine::Color3B(255, 255, 255));
    }
    // Kept hidden until a configuration request fails; getRetryText reports a hidden line as
    // empty.
    lblRetry = newLabel(" ", "Fonts/ROBOTO-REGULAR.TTF", fontSize, size.width / 2, getY(kRetryLineY), this, 1,
                        SCALE_NONE);
    if (lblRetry) {
        lblRetry->setName("retry");
        lblRetry->setColor(engine::Color3B(255, 190, 90));
        lblRetry->setVisible(false);
    }

    return true;
}

// The platform's answers reach the loading scene on stage, if any. A slide enters the next scene
// before this one exits, so the handlers find the scene through this pointer rather than being
// removed on exit.
LoadingScene* LoadingScene::shown = nullptr;

void LoadingScene::onEnter() {
    engine::LayerColor::onEnter();
    if (!bListening) {
        bListening = true;
        listenForKeys();
    }
    shown = this;
    BridgeCallbacks::onSetTimeOffset = [](int seconds) {
        if (shown) shown->setTimeOffset(seconds);
    };
    BridgeCallbacks::onSignInAbandoned = [] {
        if (shown) shown->loginAbandoned();
    };
    // The first step starts once the scene can hear the platform's answer.
    if (!bStarted) {
        bStarted = true;
        action();
    }
}

void LoadingScene::onExit() {
    // Cleared only if it still points here, since another loading scene may already have entered
    // and taken the pointer over.
    if (shown == this) shown = nullptr;
    engine::LayerColor::onExit();
}

const std::string& LoadingScene::getStatusText() const { return lblStatus ? lblStatus->getString() : kEmpty; }

const std::string& LoadingScene::getRetryText() const {
    return lblRetry && lblRetry->isVisible() ? lblRetry->getString() : kEmpty;
}

// ---- logo ---------------------------------------------------------------------------------

void LoadingScene::logoAnimation(int n) {
    // Each call shows one part and queues the call for the next: 0 to 5 are the slices, 6 is the
    // name, 7 the end. At half a second per part the whole logo takes about 3.5 s.
    if (n < 6) {
        char name[64];
        std::snprintf(name, sizeof name, "Images/CompanyLogo/vodra_logo_slice_%d", n + 1);
        engine::Vec2 from = designPoint(ptStart[n]);
        engine::Sprite* slice = newSprite(name, from.x, from.y, this, n, SCALE_FIT);
        auto next = engine::CallFunc::create([this, n] { logoAnimation(n + 1); });
        // A missing image still waits its half second on the layer. Without that the chain would
        // break, bLogoDone would stay false and the scene would never move on to the tutorial or
        // home.
        if (!slice) {
            runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), next));
            return;
        }
        slice->runAction(engine::Sequence::create(engine::MoveTo::create(0.5f, designPoint(ptTarget)), next));
        return;
    }
    if (n == 6) {
        engine::Vec2 to = designPoint(ptLogo);
        // Design y counts from the top, so adding 50 starts the name lower and lets it rise into
        // place.
        engine::Vec2 from = designPoint(engine::Vec2(ptLogo.x, ptLogo.y + 50));
        engine::Sprite* name = newSprite("Images/CompanyLogo/vodra_name", from.x, from.y, this, 6, SCALE_FIT);
        auto next = engine::CallFunc::create([this] { logoAnimation(7); });
        if (!name) {
            runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), next));
            return;
        }
        name->runAction(engine::Sequence::create(engine::MoveTo::create(0.5f, to), next));
        return;
    }
    bLogoDone = true;
    // The steps were done first and left their result waiting for the logo.
    if (nResult >= 0) loginResult();
}

// ---- bar ----------------------------------------------------------------------------------

void LoadingScene::updateLoadingBar(float percent) {
    // Stored even when there is no bar sprite to draw it.
    fPercent = percent;
    if (!sprBar || !texBar) return;
    if (percent <= 0) {
        sprBar->setVisible(false);
        return;
    }
    // The bar is cropped, not stretched: a texture 400 pixels wide at 37.5 percent shows its left
    // 150. The cap at 100 keeps the rectangle inside the texture.
    float width = static_cast<float>(texBar->getPixelsWide()) * std::min(percent, 100.0f) / 100;
    sprBar->setTextureRect(engine::Rect(0, 0, width, static_cast<float>(texBar->getPixelsHigh())));
    sprBar->setVisible(true);
}

// ---- steps --------------------------------------------------------------------------------

void LoadingScene::action() {
    // A running step shows half of its quarter: 12.5, 37.5 and 62.5 percent. completeStep then
    // fills the quarter, giving 25, 50 and 75.
    updateLoadingBar((nStep / 4.0f + 0.125f) * 100);
    if (lblStatus && nStep >= 0 && nStep < 3) lblStatus->setString(szNotify[nStep]);

    if (nStep == 0) {
        // Nothing more happens until the platform answers through setTimeOffset.
        JNITool::gojava(kBridgeClassPath, "getTimeOffset", "", 0, 2);
    } else if (nStep == 1) {
        requestConfiguration();
    } else if (nStep == 2) {
        auto& store = engine::KeyValueStore::shared();
        g_szClientKey = store.getString("ClientKey", "");
        // A store without this entry counts as false and leads to the tutorial, with no sign-in
        // attempted.
        if (!store.getBool("FirstLoad", false)) {
            nResult = 0;
            if (bLogoDone) loginResult();
            return;
        }
        // With no key there is nothing to sign in with. nResult stays -1, so the end of the logo
        // does not open a second scene.
        if (g_szClientKey.empty()) {
            openSignInScene();
            return;
        }
        // The step now waits for loginSuccess or loginAbandoned.
        JNITool::gojava(kBridgeClassPath, "googlePlusLogin", "", 0, 2);
    }
}

void LoadingScene::completeStep() {
    // Raised at once, before the half-second pause, so the nStep guards already turn away a
    // repeated answer to the finished step.
    nStep += 1;
    updateLoadingBar(nStep / 4.0f * 100);
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), engine::CallFunc::create([this] {
                                           if (nStep < 3) {
                                               action();
                                               return;
                                           }
                                           // Only reached after the third step; the tutorial and
                                           // sign-in scene branches leave action() without
                                           // completing it.
                                           nResult = 1;
                                           if (bLogoDone) loginResult();
                                       })));
}

void LoadingScene::setTimeOffset(int seconds) {
    if (nStep != 0) return;  // a second answer would skip a step
    GAMETIME->setOffset(seconds);
    completeStep();
}

void LoadingScene::requestConfiguration() {
    // The reply, good or bad, comes back to callbackEndpoint on this object.
    HttpTools::requestGet(DesktopPlatform::getConfigUrl(), this,
                          static_cast<HttpCallback>(&LoadingScene::callbackEndpoint));
}

void LoadingScene::callbackEndpoint(std::string reply) {
    if (nStep != 1) return;
    rapidjson::Document doc = parseToJson(reply);
    // A failed reply leaves nStep at 1, so the retry's answer passes the guard above.
    if (!isOkReply(doc)) {
        scheduleConfigurationRetry();
        return;
    }
    nConfigFailures = 0;
    fRetryDelay = 0;
    if (lblRetry) lblRetry->setVisible(false);
    // The table is filled before the step completes, so the login step starts with it in place.
    fillApiTable(doc);
    completeStep();
}

void LoadingScene::scheduleConfigurationRetry() {
    // Counted before the pause is worked out, as retryPause starts from 1: the first failure waits
    // 1 s, the third 4 s.
    ++nConfigFailures;
    fRetryDelay = retryPause(nConfigFailures);
    engine::log("Loading: no configuration from the game server; asking again in %.0f s", fRetryDelay);
    showRetryLine();
    schedule(&LoadingScene::retryCountdownThread, 1.0f);
}

void LoadingScene::retryCountdownThread(float) {
    // Runs once a second. From 4 the line shows 3, 2 and 1, and the fourth tick sends the request.
    // Comparing with 0.5 instead of 0 leaves room for float rounding.
    fRetryDelay -= 1;
    if (fRetryDelay > 0.5f) {
        showRetryLine();
        return;
    }
    fRetryDelay = 0;
    // Stopped before asking again; a countdown left running would send another request on every
    // tick while the reply is awaited.
    unschedule(&LoadingScene::retryCountdownThread);
    showRetryLine();
    requestConfiguration();
}

// The wording depends on fRetryDelay, so callers set it first. At zero the line says the retry is
// under way and stays up until the reply hides it or starts a new countdown.
void LoadingScene::showRetryLine() {
    if (!lblRetry) return;
    char text[96];
    if (fRetryDelay > 0)
        std::snprintf(text, sizeof text, "The game server cannot be reached. Retrying in %.0f s...",
                      fRetryDelay);
    else
        std::snprintf(text, sizeof text, "The game server cannot be reached. Retrying now...");
    lblRetry->setString(text);
    lblRetry->setVisible(true);
}

void LoadingScene::loginSuccess() {
    // Counts only during the login step, so a late or repeated success neither downloads the board
    // again nor advances nStep.
    if (nStep != 2) return;
    GameBoardManager::getInstance()->downloadGameBoard();
    completeStep();
}

void LoadingScene::loginAbandoned() {
    if (nStep != 2) return;
    engine::log("Loading: the sign-in was not completed; opening the sign-in scene");
    // Leaves directly, without waiting for the logo or setting nResult.
    openSignInScene();
}

// Called from the logo's end and from the steps, each after checking that the other side is done.
// An undecided -1 opens nothing.
void LoadingScene::loginResult() {
    if (nResult == 0)
        openTutorial();
    else if (nResult == 1)
        openHomeScene();
}

void LoadingScene::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (key != engine::KeyCode::Back) return;
    // An indicator, an open popup or REMOVE_BACK_KEY keeps Back from ending the game; the flag is
    // reset below, so it covers one press.
    if (!ActivityIndicator::me && PopupBase::TOTAL_POPUPS == 0 && !PopupBase::REMOVE_BACK_KEY)
        engine::Director::getInstance()->end();
    PopupBase::REMOVE_BACK_KEY = false;
}
