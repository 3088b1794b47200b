// DesktopSignIn: the dialog, "SignIn" with a password or the renewal token, and "SignOut".
#include "platform/DesktopSignIn.h"

#include <optional>

#include "app/GameState.h"
#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/services/KeyValueStore.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "platform/DesktopSettings.h"
#include "platform/SignInDialog.h"

namespace {

// These names serve twice: as keys in the configuration reply and as keys of g_mApi, where
// getApi() looks the URLs up.
const char* const kSignIn = "SignIn";
const char* const kSignOut = "SignOut";

// Name, e-mail, password and token each pass through here before joining a form body, where a raw
// & would start a new field.
std::string esc(const std::string& text) { return htmlEscapedString(text); }

// The scene a dialog goes on: the one sliding in when a transition runs.
engine::Scene* stageScene() {
    // With no running scene the cast yields null too, so null is returned and openDialog() has to
    // check for it.
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running)) return transition->getInScene();
    return running;
}

// Uses the server's own message when there is one; a reply that is no object, or a missing or
// empty "msg", gives the fallback.
std::string refusalText(const rapidjson::Document& doc, const char* fallback) {
    std::optional<std::string> msg = doc.IsObject() ? jsonString(doc, "msg") : std::nullopt;
    return msg && !msg->empty() ? *msg : fallback;
}

// The reply is the server's own answer (JSON with an "s"), not a failed transport or a proxy's
// error page.
bool answered(const rapidjson::Document& doc) {
    // Says only that the server spoke, not that it agreed. The callers need the difference: an
    // unanswered renewal keeps the stored token, a refused one forgets it.
    return !doc.HasParseError() && doc.IsObject() && jsonString(doc, "s").has_value();
}

}  // namespace

// Never deleted, so the this pointer captured by the dialog's handlers and passed with each
// request stays valid.
DesktopSignIn* DesktopSignIn::getInstance() {
    static DesktopSignIn* me = new DesktopSignIn();
    return me;
}

// The RefPtr can keep a dialog alive after it has closed or left the stage, so holding a pointer
// is not enough to count as open.
SignInDialog* DesktopSignIn::getDialog() const {
    return dialog && dialog->isRunning() && !dialog->isClosed() ? dialog.get() : nullptr;
}

// With the step set to None and no token held, a configuration reply that still arrives stores its
// URLs but starts no sign-in or sign-out.
void DesktopSignIn::reset() {
    dialog = nullptr;
    eWaiting = Step::None;
    szPendingForm.clear();
    szRenewal.clear();
}

// ---- googlePlusLogin ------------------------------------------------------------------------

void DesktopSignIn::googlePlusLogin() {
    auto& store = engine::KeyValueStore::shared();
    szName = store.getString(kNameKey, "");
    szEmail = store.getString(kEmailKey, "");
    // The renewal request sends the name along with the token, so a token without a name cannot be
    // used and the password dialog is chosen.
    bool canRenew = !szName.empty() && !store.getString(kRenewalKey, "").empty();
    withOperations(canRenew ? Step::Renewal : Step::Password);
}

// Just the sign-in URL decides whether the configuration is needed. If none can be asked for, the
// step still runs, because each step has its own answer to a missing URL and the game would
// otherwise wait for nothing.
void DesktopSignIn::withOperations(Step next) {
    if (!getApi(kSignIn).empty()) {
        run(next);
        return;
    }
    const std::string& configUrl = DesktopSettings::current().configUrl;
    if (configUrl.empty()) {
        engine::log("Sign-in: no server configuration URL");
        run(next);
        return;
    }
    // Read before eWaiting is overwritten. One configuration request serves several calls: a later
    // call replaces the waiting step and sends no second request.
    bool asking = eWaiting != Step::None;
    eWaiting = next;
    if (!asking) HttpTools::requestGet(configUrl, this, static_cast<HttpCallback>(&DesktopSignIn::onConfig));
}

void DesktopSignIn::onConfig(std::string reply) {
    Step next = eWaiting;
    // Cleared before anything runs, so that a later withOperations() sends a new request instead
    // of waiting for this finished one.
    eWaiting = Step::None;
    rapidjson::Document doc = parseToJson(reply);
    if (isOkReply(doc)) {
        for (const char* op : {kSignIn, kSignOut}) {
            std::vector<std::string> urls = convert(getValueFromJson(doc, op));
            // An operation missing from the reply keeps the URLs it already had.
            if (!urls.empty()) g_mApi[op] = std::move(urls);
        }
    }
    if (getApi(kSignIn).empty()) engine::log("Sign-in: the game server's configuration could not be read");
    // A sign-in asked for while a sign-out waited for the configuration: the token still goes.
    if (!szRenewal.empty() && next != Step::SignOut) signOut();
    // Runs after a failed configuration as well; the step then finds no URL and tells the player
    // or answers the game.
    run(next);
}

void DesktopSignIn::run(Step step) {
    switch (step) {
        case Step::Password:
            // This step has two uses: a form parked by submit() means the dialog has already been
            // filled in and only the sending is left; without one the dialog has yet to open.
            if (!szPendingForm.empty()) {
                std::string form;
                // The swap empties the member before the request, so the form with its password is
                // neither kept nor sent twice.
                form.swap(szPendingForm);
                if (getApi(kSignIn).empty()) {
                    if (SignInDialog* d = getDialog()) {
                        d->setBusy(false);
                        d->showMessage(kUnreachableText);
                    }
                    return;
                }
                HttpTools::requestPost(getApi(kSignIn), form, this,
                                       static_cast<HttpCallback>(&DesktopSignIn::onSignIn));
                return;
            }
            // The dialog opens even without a URL, since submit() asks for the configuration
            // again.
            openDialog(getApi(kSignIn).empty() ? kUnreachableText : "");
            return;
        case Step::Renewal:
            renew();
            return;
        case Step::SignOut:
            signOut();
            return;
        default:
            return;
    }
}

// ---- the dialog -----------------------------------------------------------------------------

void DesktopSignIn::openDialog(const std::string& note) {
    // A repeated request reuses the open dialog and keeps what the player has typed into it.
    if (getDialog()) {
        getDialog()->showMessage(note);
        return;
    }
    engine::Scene* scene = stageScene();
    if (!scene) {
        engine::log("Sign-in: no scene to show the dialog on");
        // The game is waiting for an answer to its sign-in call; where no dialog can appear, this
        // is the one it gets.
        BridgeCallbacks::postStopActivityIndicator();
        return;
    }
    SignInDialog* d = SignInDialog::createWithLayer(scene, szName, szEmail, note);
    if (!d) {
        BridgeCallbacks::postStopActivityIndicator();
        return;
    }
    d->setHandlers([this](const std::string& name, const std::string& email, const std::string& password,
                          bool create) { submit(name, email, password, create); },
                   [this] { dialogClosed(); });
    dialog = d;
}

void DesktopSignIn::submit(const std::string& name, const std::string& email, const std::string& password,
                           bool create) {
    // Remembered for succeed(), which falls back to them when the reply leaves out "n" or "e".
    szName = name;
    szEmail = email;
    std::string form = "n=" + esc(name) + "&e=" + esc(email) + "&p=" + esc(password);
    if (create) form += "&create=1";
    engine::log("Sign-in: %s for %s", create ? "creating an account" : "signing in", name.c_str());
    if (getApi(kSignIn).empty()) {
        // The form waits here while withOperations() fetches the URLs; run() then sends it. With
        // no configuration URL, run() follows at once, drops the form and shows the unreachable
        // message.
        szPendingForm = form;
        withOperations(Step::Password);
        return;
    }
    HttpTools::requestPost(getApi(kSignIn), form, this, static_cast<HttpCallback>(&DesktopSignIn::onSignIn));
}

void DesktopSignIn::dialogClosed() {
    // From here getDialog() returns null, which is how onSignIn() knows to drop a reply still
    // under way.
    dialog = nullptr;
    szPendingForm.clear();
    engine::log("Sign-in: cancelled");
    BridgeCallbacks::postStopActivityIndicator();
}

void DesktopSignIn::onSignIn(std::string reply) {
    SignInDialog* d = getDialog();
    if (!d) {
        // The player closed the dialog meanwhile: that sign-in is off.
        engine::log("Sign-in: answer after the dialog was closed; dropped");
        return;
    }
    rapidjson::Document doc = parseToJson(reply);
    if (!answered(doc)) {
        // Nothing was decided about the password, so it stays in the dialog for another try; a
        // refusal below clears it.
        d->setBusy(false);
        d->showMessage(kUnreachableText);
        return;
    }
    std::optional<std::string> proof = jsonString(doc, "proof");
    // A reply marked as good but without a proof counts as a refusal, because succeed() has
    // nothing to pass on without one.
    if (!isOkReply(doc) || !proof || proof->empty()) {
        std::string why = refusalText(doc, "The game server refused the sign-in.");
        engine::log("Sign-in: refused (%s)", why.c_str());
        d->setBusy(false);
        d->clearPassword();
        d->showMessage(why);
        return;
    }
    std::optional<std::string> renewal = jsonString(doc, "renew");
    if (renewal && !renewal->empty())
        engine::KeyValueStore::shared().setString(kRenewalKey, *renewal);
    else
        forgetRenewal();  // an older server: the next start asks again
    d->close();
    // Releases the reference held here, so d must not be used after this.
    dialog = nullptr;
    succeed(jsonString(doc, "n").value_or(szName), jsonString(doc, "e").value_or(szEmail), *proof,
            jsonString(doc, "url").value_or(""));
}

// ---- renewal --------------------------------------------------------------------------------

void DesktopSignIn::renew() {
    std::string token = engine::KeyValueStore::shared().getString(kRenewalKey, "");
    // The token is read again because a logOut() may have emptied it while the configuration was
    // being fetched. Without a token the dialog opens with no note; without a URL it says that the
    // server is unreachable.
    if (getApi(kSignIn).empty() || token.empty()) {
        openDialog(getApi(kSignIn).empty() ? kUnreachableText : "");
        return;
    }
    engine::log("Sign-in: renewing the sign-in of %s", szName.c_str());
    HttpTools::requestPost(getApi(kSignIn), "n=" + esc(szName) + "&renew=" + esc(token), this,
                           static_cast<HttpCallback>(&DesktopSignIn::onRenewed));
}

void DesktopSignIn::onRenewed(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (!answered(doc)) {
        // The token stays: the next try may find the server back.
        engine::log("Sign-in: the game server cannot be reached to renew the sign-in");
        openDialog(kUnreachableText);
        return;
    }
    std::optional<std::string> proof = jsonString(doc, "proof");
    if (!isOkReply(doc) || !proof || proof->empty()) {
        engine::log("Sign-in: the renewal was refused (%s)", refusalText(doc, "no reason given").c_str());
        // Otherwise each later googlePlusLogin() would try the refused token again before showing
        // the dialog.
        forgetRenewal();
        openDialog(kSignInAgainText);
        return;
    }
    succeed(jsonString(doc, "n").value_or(szName), jsonString(doc, "e").value_or(szEmail), *proof,
            jsonString(doc, "url").value_or(""));
}

// Common end of the password and renewal paths. The name is stored because the next renewal needs
// it, and the proof is set before the game is told, so that requests it makes in response can
// carry it.
void DesktopSignIn::succeed(const std::string& name, const std::string& email, const std::string& proof,
                            const std::string& pictureUrl) {
    auto& store = engine::KeyValueStore::shared();
    store.setString(kNameKey, name);
    store.setString(kEmailKey, email);
    setSignInProof(proof);
    engine::log("Sign-in: signed in as %s", name.c_str());
    BridgeCallbacks::postGooglePlusLoginSuccess(name, email, pictureUrl);
}

// Stores an empty string instead of removing the entry; the readers here default to an empty
// string, so both mean no token.
void DesktopSignIn::forgetRenewal() { engine::KeyValueStore::shared().setString(kRenewalKey, ""); }

// ---- logOut ---------------------------------------------------------------------------------

void DesktopSignIn::logOut() {
    // Holds the only copy once the stored token is wiped; signOut() sends it, perhaps after a wait
    // for the configuration.
    szRenewal = engine::KeyValueStore::shared().getString(kRenewalKey, "");
    // Forgotten here at once: a sign-out must hold even when the server cannot hear it.
    forgetRenewal();
    setSignInProof("");
    // Without a token there is nothing to revoke, so the answer needs no server.
    if (szRenewal.empty()) {
        BridgeCallbacks::postLogouted();
        return;
    }
    withOperations(Step::SignOut);
}

void DesktopSignIn::signOut() {
    if (getApi(kSignOut).empty()) {
        engine::log("Sign-out: the game server cannot be reached; the renewal token is forgotten here");
        szRenewal.clear();
        BridgeCallbacks::postLogouted();
        return;
    }
    HttpTools::requestPost(getApi(kSignOut), "renew=" + esc(szRenewal), this,
                           static_cast<HttpCallback>(&DesktopSignIn::onSignedOut));
    // Cleared once the request body has been built; a token left here would make onConfig() send
    // the sign-out again.
    szRenewal.clear();
}

void DesktopSignIn::onSignedOut(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) engine::log("Sign-out: the game server did not confirm the revocation");
    // Answered whether or not the server confirmed, since the token and proof were already dropped
    // in logOut().
    BridgeCallbacks::postLogouted();
}
