// The desktop sign-in dialog against a real server: an account created in the dialog reaches the
// home screen and keeps no password anywhere, refusals and an unreachable server are told in the
// dialog, closing it gives the sign-in up, and the automatic sign-in of a later start.
#include "SignInFixture.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/ui/TextField.h"
#include "platform/DesktopSignIn.h"
#include "platform/SignInDialog.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "tests/support/TestHttpServer.h"

namespace {

using namespace signintest;

const char* const kPassword = "Tr0ub4dor&3 horse";

class DesktopSignInTest : public SignInFixture {
protected:
    // The sign-in scene with the agreement ticked and "SIGN IN" tapped: the dialog opens.
    // The sign-in scene follows the loading scene, which has read the configuration.
    SignInDialog* openDialogFromSignInScene() {
        loadConfiguration();
        app->director()->runWithScene(GoogleLoginScene::createScene());
        app->step();
        tapNamed("agree");
        tapNamed("signIn");
        EXPECT_NE(ActivityIndicator::me, nullptr);
        return waitForDialog();
    }
    SignInDialog* waitForDialog() {
        DesktopSignIn* signIn = DesktopSignIn::getInstance();
        EXPECT_TRUE(pumpUntil([&] { return signIn->getDialog() != nullptr; })) << "the dialog opens";
        // Past the opening bounce.
        app->advance(1.0f);
        return signIn->getDialog();
    }
    // Types as a player would: each field tapped, then the text.
    void fill(SignInDialog* dialog, const std::string& name, const std::string& email,
              const std::string& password) {
        for (auto [field, text] :
             {std::pair{dialog->getNameField(), name}, std::pair{dialog->getEmailField(), email},
              std::pair{dialog->getPasswordField(), password}}) {
            tapNode(field);
            field->setString("");
            field->insertText(text);
        }
    }
    bool waitForAnswer(SignInDialog* dialog) {
        return pumpUntil(
            [&] { return DesktopSignIn::getInstance()->getDialog() != dialog || !dialog->isBusy(); });
    }
    static bool anyLineHas(const engine::LogCapture& log, const std::string& fragment) {
        for (const std::string& line : log.lines())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DesktopSignInTest, AnAccountCreatedInTheDialogPlaysAndNoPasswordIsKept) {
    startServer();
    engine::LogCapture log;
    SignInDialog* dialog = openDialogFromSignInScene();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessage(), "");
    EXPECT_TRUE(dialog->getPasswordField()->isSecure());
    fill(dialog, "Rosa Quill", "rosa@example.org", kPassword);
    tapNode(dialog->getCreateButton());
    ASSERT_TRUE(pumpUntil([&] { return shown<MainScene>() != nullptr; }));
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    EXPECT_EQ(ME->szName, "Rosa Quill");
    EXPECT_EQ(ME->szEmail, "rosa@example.org");
    EXPECT_FALSE(ME->bGuest);
    auto& store = engine::KeyValueStore::shared();
    EXPECT_EQ(store.getString("ClientKey"), g_szClientKey);
    EXPECT_TRUE(lxtest::parse(lxtest::get(server->port(), "/CheckUser?v=17&k=" + g_szClientKey)).ok());
    EXPECT_EQ(store.getString(DesktopSignIn::kNameKey), "Rosa Quill");
    EXPECT_EQ(store.getString(DesktopSignIn::kEmailKey), "rosa@example.org");
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0) << "the dialog closed as a popup";

    // Neither a log line nor the settings file holds the password, in any spelling.
    store.close();
    std::string settings = testsupport::readAll(data.path() + "/settings.sqlite");
    for (const std::string& spelling : {std::string(kPassword), htmlEscapedString(kPassword)}) {
        EXPECT_FALSE(anyLineHas(log, spelling)) << spelling;
        EXPECT_EQ(settings.find(spelling), std::string::npos) << spelling;
    }
    EXPECT_TRUE(anyLineHas(log, "p=***")) << "the form was logged, redacted";
}

// With the keyboard alone: typing starts in the name, Enter goes on, and signs in at the end.
TEST_F(DesktopSignInTest, EnterWalksThroughTheFieldsAndSignsIn) {
    startServer();
    SignInDialog* dialog = openDialogFromSignInScene();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(engine::TextField::getActive(), dialog->getNameField());
    for (auto [field, text] : {std::pair{dialog->getNameField(), std::string("Kay Board")},
                               std::pair{dialog->getEmailField(), std::string("kay@example.org")},
                               std::pair{dialog->getPasswordField(), std::string(kPassword)}}) {
        ASSERT_EQ(engine::TextField::getActive(), field) << text;
        field->insertText(text + "\n");
    }
    EXPECT_TRUE(dialog->isBusy()) << "Enter in the password signs in";
    ASSERT_TRUE(pumpUntil([&] { return shown<MainScene>() != nullptr; }));
    EXPECT_EQ(ME->szName, "Kay Board");
}

TEST_F(DesktopSignInTest, RefusalsAreToldInTheDialogWhichStaysForAnotherTry) {
    startServer();
    ASSERT_TRUE(
        lxtest::parse(lxtest::post(server->port(), "/SignIn",
                                   "n=Taken%20Name&e=taken%40example.org&p=" + htmlEscapedString(kPassword)))
            .ok());
    SignInDialog* dialog = openDialogFromSignInScene();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        bool create;
        const char* message;  // "" for the server's own refusal
        bool sent;
    };
    const Case cases[] = {
        {"", "a@example.org", kPassword, false, "Please enter your name.", false},
        {"Someone", "no-at-sign", kPassword, false, "Please enter your e-mail address.", false},
        {"Someone", "s@example.org", "short", false, "The password needs at least 8 characters.", false},
        {"Taken Name", "taken@example.org", "wrong password", false,
         "Wrong name, e-mail address or password.", true},
        {"Taken Name", "other@example.org", kPassword, false, "Wrong name, e-mail address or password.",
         true},
    };
    for (const Case& c : cases) {
        fill(dialog, c.name, c.email, c.password);
        // The tap alone, without the frame after it: a quick local answer could be drained in
        // that frame and end the busy state before it is looked at.
        engine::Node* button = c.create ? dialog->getCreateButton() : dialog->getSignInButton();
        engine::Vec2 middle(button->getContentSize().width / 2, button->getContentSize().height / 2);
        app->tap(button->convertToWorldSpace(middle));
        if (c.sent) {
            EXPECT_TRUE(dialog->isBusy()) << c.name << " " << c.email;
        }
        ASSERT_TRUE(waitForAnswer(dialog));
        ASSERT_EQ(DesktopSignIn::getInstance()->getDialog(), dialog) << "the dialog stays";
        EXPECT_EQ(dialog->getMessage(), c.message) << c.name << " " << c.email;
        if (c.sent) {
            EXPECT_EQ(dialog->getPasswordField()->getString(), "") << "typed again after a refusal";
        }
        EXPECT_EQ(shown<GoogleLoginScene>() != nullptr, true);
        EXPECT_TRUE(g_szClientKey.empty());
    }
    // Closing it gives the sign-in up: the indicator stops and the player can choose again.
    EXPECT_NE(ActivityIndicator::me, nullptr);
    tapNode(dialog->getCloseButton());
    ASSERT_TRUE(pumpUntil([&] { return ActivityIndicator::me == nullptr; }));
    EXPECT_EQ(DesktopSignIn::getInstance()->getDialog(), nullptr);
    EXPECT_NE(shown<GoogleLoginScene>(), nullptr);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
}

TEST_F(DesktopSignInTest, AnUnreachableServerIsToldInTheDialog) {
    startServer();
    SignInDialog* dialog = openDialogFromSignInScene();
    ASSERT_NE(dialog, nullptr);
    server.reset();
    fill(dialog, "Lonely", "lonely@example.org", kPassword);
    tapNode(dialog->getSignInButton());
    ASSERT_TRUE(waitForAnswer(dialog));
    EXPECT_EQ(dialog->getMessage(), DesktopSignIn::kUnreachableText);
    EXPECT_FALSE(dialog->isBusy()) << "the player can try again";
    EXPECT_NE(ActivityIndicator::me, nullptr) << "still signing in until the dialog is closed";

    // With no server at all the dialog opens saying so.
    tapNode(dialog->getCloseButton());
    ASSERT_TRUE(pumpUntil([&] { return ActivityIndicator::me == nullptr; }));
    g_mApi.clear();
    tapNamed("signIn");
    SignInDialog* second = waitForDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getMessage(), DesktopSignIn::kUnreachableText);
}

// A later start signs in again by itself: the renewal token is traded for a fresh proof, no
// dialog opens. Signing out revokes the token on the server and forgets it here.
TEST_F(DesktopSignInTest, ALaterStartRenewsWithoutTheDialogUntilSignedOut) {
    startServer();
    SignInDialog* dialog = openDialogFromSignInScene();
    ASSERT_NE(dialog, nullptr);
    fill(dialog, "Rosa Quill", "rosa@example.org", kPassword);
    tapNode(dialog->getSignInButton());
    ASSERT_TRUE(pumpUntil([&] { return shown<MainScene>() != nullptr; }));
    auto& store = engine::KeyValueStore::shared();
    const std::string token = store.getString(DesktopSignIn::kRenewalKey);
    EXPECT_EQ(token.size(), 64u);
    const std::string firstKey = g_szClientKey;

    // The next start (the tutorial has been seen).
    store.setBool("FirstLoad", true);
    open(640, 1136);
    DesktopPlatform::setConfigUrl(configUrl());
    app->director()->runWithScene(LoadingScene::createScene());
    bool dialogSeen = false;
    ASSERT_TRUE(pumpUntil([&] {
        dialogSeen = dialogSeen || DesktopSignIn::getInstance()->getDialog() != nullptr;
        return shown<MainScene>() != nullptr;
    }));
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(ME->szName, "Rosa Quill");
    EXPECT_FALSE(ME->bGuest);
    EXPECT_NE(g_szClientKey, firstKey) << "a new key for this start";
    EXPECT_TRUE(lxtest::parse(lxtest::get(server->port(), "/CheckUser?v=17&k=" + g_szClientKey)).ok());
    EXPECT_EQ(store.getString(DesktopSignIn::kRenewalKey), token) << "a renewal keeps its token";

    // Signing out, as the settings do.
    store.setString("ClientKey", "");
    JNITool::gojava(kBridgeClassPath, "logOut", "", 0, 2);
    EXPECT_EQ(store.getString(DesktopSignIn::kRenewalKey), "") << "forgotten at once";
    ASSERT_TRUE(pumpUntil([&] { return shown<GoogleLoginScene>() != nullptr; })) << "logouted";
    ASSERT_TRUE(pumpUntil([&] { return HttpTools::pendingCount() == 0; }));
    lxtest::Json revoked =
        lxtest::parse(lxtest::post(server->port(), "/SignIn", "n=Rosa%20Quill&renew=" + token));
    EXPECT_TRUE(revoked.refused()) << "the server no longer takes it";
    EXPECT_EQ(store.getString("ClientKey"), "");
}

// A stored client key but no usable renewal: the loading scene's automatic sign-in asks in the
// dialog (filled in from the last sign-in), and closing it leads to the sign-in scene.
TEST_F(DesktopSignInTest, TheLoadingSceneAsksInTheDialogWhenItCannotRenew) {
    startServer();
    lxtest::Json account = lxtest::parse(lxtest::post(
        server->port(), "/SignIn", "n=Returning&e=back%40example.org&p=" + htmlEscapedString(kPassword)));
    ASSERT_TRUE(account.ok());
    const std::string live = account.str("renew");
    testsupport::TestHttpServer scripted;
    scripted.reply("/client/ggs", 200, R"({"s":"OK","SignIn":["http://127.0.0.1:1/SignIn"]})");
    ASSERT_TRUE(scripted.start());
    struct Case {
        const char* what;
        std::string token;
        bool serverUp;
        const char* note;
        bool tokenKept;
    };
    const Case cases[] = {
        {"no token", "", true, "", false},
        {"a token the server no longer takes", std::string(64, 'a'), true, DesktopSignIn::kSignInAgainText,
         false},
        {"a server that cannot be reached", live, false, DesktopSignIn::kUnreachableText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(640, 1136);
        DesktopPlatform::setConfigUrl(configUrl());
        auto& store = engine::KeyValueStore::shared();
        store.setBool("FirstLoad", true);
        store.setString("ClientKey", "0123456789abcdef0123456789abcdef");
        store.setString(DesktopSignIn::kNameKey, "Returning");
        store.setString(DesktopSignIn::kEmailKey, "back@example.org");
        store.setString(DesktopSignIn::kRenewalKey, c.token);
        // A configuration whose sign-in address has nobody listening.
        if (!c.serverUp) DesktopPlatform::setConfigUrl(scripted.url("/client/ggs"));
        app->director()->runWithScene(LoadingScene::createScene());
        SignInDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getMessage(), c.note);
        EXPECT_EQ(dialog->getNameField()->getString(), "Returning");
        EXPECT_EQ(dialog->getEmailField()->getString(), "back@example.org");
        EXPECT_EQ(dialog->getPasswordField()->getString(), "");
        EXPECT_EQ(store.getString(DesktopSignIn::kRenewalKey), c.tokenKept ? c.token : "");
        ASSERT_NE(LoadingScene::shown, nullptr);
        EXPECT_EQ(LoadingScene::shown->getStep(), 2);
        tapNode(dialog->getCloseButton());
        ASSERT_TRUE(pumpUntil([&] { return shown<GoogleLoginScene>() != nullptr; }));
    }
}

}  // namespace
