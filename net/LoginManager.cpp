// LoginManager: "NewUser", "SetProfileImage" and the end of a sign-in.
#include "net/LoginManager.h"

#include <algorithm>

#include "app/GameState.h"
#include "app/LifeManager.h"
#include "app/User.h"
#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/services/KeyValueStore.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "scenes/LoadingScene.h"
#include "scenes/SceneFlow.h"
#include "ui/ActivityIndicator.h"

// Takes a platform sign-in through two server calls and then moves the game on. signup stores the
// identity and sends the first request; callback schedules a repeat, reports a failure, or copies
// the profile into ME and posts the picture; callbackSaveUrl goes on to finish whatever the reply,
// and finish acts by SCENEID. Requests read the stored name, e-mail and URL when they are sent, so
// a new signup changes what later ones carry. getInstance also installs the bridge's callbacks, so
// it has to run before a sign-in can arrive through them.
LoginManager* LoginManager::me = nullptr;

namespace {

const char* const kRetryKey = "newUserRetry";

// CURRENT_LAYER when it is a layer of the scene on stage. A layer of a scene that has been left
// (the HTML viewer keeps SCENEID and CURRENT_LAYER as they were) is never touched.
engine::Node* layerOnStage() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // During a transition the running scene is the transition itself, so the incoming scene is
    // searched in its place.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running))
        running = transition->getInScene();
    if (!running || !CURRENT_LAYER) return nullptr;
    for (engine::Node* child : running->getChildren()) {
        // Only the pointers are compared; CURRENT_LAYER is not followed, as it may belong to a
        // scene already left.
        if (child == CURRENT_LAYER) return child;
    }
    return nullptr;
}

}  // namespace

LoginManager* LoginManager::getInstance() {
    if (!me) {
        me = new LoginManager();
        BridgeCallbacks::onGooglePlusLoginSuccess = [](const std::string& name, const std::string& email,
                                                       const std::string& url) {
            me->signup(name, email, url);
        };
        BridgeCallbacks::onLogouted = [] {
            if (!isSignInSceneShownOrComing()) openSignInScene();
        };
    }
    return me;
}

float LoginManager::retryPause(int attempt) {
    float pause = 1;
    // The loop runs attempt - 1 times: for 4 it doubles 1 three times, to 8. The five pauses add
    // up to 31 s.
    for (int i = 1; i < attempt; ++i) pause *= 2;
    return pause;
}

bool LoginManager::isWaitingToRetry() const {
    return engine::Director::getInstance()->getScheduler()->isScheduled(this, kRetryKey);
}

void LoginManager::signup(const std::string& name, const std::string& email, const std::string& url) {
    szName = name;
    szEmail = email;
    szUrl = url;
    engine::log("Google+ Login Success, Signing up now: Username-%s, Email-%s, Url-%s", szName.c_str(),
                szEmail.c_str(), szUrl.c_str());
    // A repeat still waiting from an earlier sign-in would send a second request beside this one,
    // so it is cancelled and the count starts afresh.
    engine::Director::getInstance()->getScheduler()->unschedule(this, kRetryKey);
    nRetries = 0;
    sendNewUser();
}

void LoginManager::sendNewUser() {
    HttpTools::requestGet(urlNewUser(szName, szEmail), this,
                          static_cast<HttpCallback>(&LoginManager::callback));
}

void LoginManager::callback(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (doc.HasParseError() || !doc.IsObject()) {
        // nRetries counts repeats, not requests, so with a limit of 5 the server is asked six
        // times before giving up. The text "error" from HttpTools lands here too, as it is not
        // JSON.
        if (nRetries >= MAX_NEWUSER_RETRIES) {
            engine::log("NewUser: no answer after %d repeats; giving up", nRetries);
            fail(kUnreachableText);
            return;
        }
        ++nRetries;
        float pause = retryPause(nRetries);
        engine::log("NewUser: no answer; asking again in %.0f s (%d of %d)", pause, nRetries,
                    MAX_NEWUSER_RETRIES);
        engine::Director::getInstance()->getScheduler()->schedule(
            this, kRetryKey, [this](float) { sendNewUser(); }, 0, 0, pause);
        return;
    }
    if (!isOkReply(doc)) {
        std::optional<std::string> msg = jsonString(doc, "msg");
        engine::log("NewUser: refused (%s)", msg ? msg->c_str() : "no reason given");
        // A refusal is an answer, so it is not repeated. The server's own text is shown unless it
        // is missing or empty.
        fail(msg && !msg->empty() ? *msg : "The game server refused the sign-in.");
        return;
    }
    std::optional<std::string> key = jsonString(doc, "k"), name = jsonString(doc, "n"),
                               email = jsonString(doc, "e"), tagline = jsonString(doc, "tl"),
                               country = jsonString(doc, "c");
    std::optional<int> league = jsonInt(doc, "rn"), total = jsonInt(doc, "ts");
    // Everything is checked before ME is touched, so an incomplete reply leaves the earlier
    // profile as it was. Only the key must also be non-empty.
    if (!key || key->empty() || !name || !email || !tagline || !country || !league || !total) {
        engine::log("NewUser: the reply lacks a member of the profile");
        fail("The game server's answer to the sign-in was not usable. Please try again.");
        return;
    }

    g_szClientKey = *key;
    ME->szName = *name;
    ME->szEmail = *email;
    ME->szTagline = *tagline;
    ME->bGuest = false;
    ME->szCountry = *country;
    ME->szClientKey = *key;
    ME->nLeague = *league;
    ME->readGameData();
    // Set after readGameData so that the server's total stands whatever that call leaves in
    // nScore, and before calculateLevel runs.
    ME->nScore = *total;
    engine::KeyValueStore::shared().setString("ClientKey", g_szClientKey);
    ME->calculateLevel();

    HttpTools::requestPost(urlSetProfileImage(g_szClientKey, szUrl), "", this,
                           static_cast<HttpCallback>(&LoginManager::callbackSaveUrl));
}

void LoginManager::callbackSaveUrl(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    // Creating it catches the signed-in player's lives up.
    LifeManager::getInstance();
    if (isOkReply(doc)) {
        ME->szImageUrl = szUrl;
    } else {
        // The player is registered and holds a key; a picture that was not recorded must not
        // keep them from playing.
        engine::log("SetProfileImage: not recorded; signing in without the picture");
    }
    finish();
}

void LoginManager::finish() {
    // With any other SCENEID nothing is opened, but the profile set by callback stays.
    if (SCENEID == SCENE_LOGIN) {
        if (ActivityIndicator::me) ActivityIndicator::me->stopAnimating();
        GameBoardManager::getInstance()->downloadGameBoard();
        openHomeScene();
    } else if (SCENEID == SCENE_LOADING) {
        if (LoadingScene::shown) LoadingScene::shown->loginSuccess();
    }
}

void LoginManager::fail(const std::string& message) {
    // Comes before the scene tests, so the indicator stops even where no alert can be shown.
    if (ActivityIndicator::me) ActivityIndicator::me->stopAnimating();
    if (SCENEID != SCENE_LOGIN && SCENEID != SCENE_LOADING) return;
    engine::Node* layer = layerOnStage();
    if (!layer) return;
    AlertView* alert = AlertView::createWithLayer(layer, message, ALERT_SIGNIN_FAILED, false, -1);
    alert->setName("SignInFailed");
    alert->setDelegate(this);
}

void LoginManager::onOk(int tag) {
    // The loading scene has no other way on: the sign-in scene offers guest play and a new try.
    if (tag == ALERT_SIGNIN_FAILED && SCENEID == SCENE_LOADING && LoadingScene::shown) openSignInScene();
}
