// Pictures of the loading and sign-in screens at both phone sizes (visual/signin_*.png in the
// build folder, for a person to look at), with the layout checks a player would notice: the bar,
// the texts and the buttons whole on the screen, the retry line under the bar and clear of it.
#include "SignInFixture.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/TextField.h"
#include "net/LoginManager.h"
#include "platform/DesktopSignIn.h"
#include "platform/SignInDialog.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/LoadingScene.h"
#include "tests/support/LayoutChecks.h"

namespace {

using namespace signintest;
using engine::Rect;
using namespace layoutcheck;

// Puts the loading scene, the sign-in scene and the desktop sign-in dialog on the screen at two
// sizes, saves pictures of them and checks their layout by comparing boxes. A ScreenSize reaches a
// test as its parameter: SetUp opens the engine at that size, and screen() returns the same size
// as the box things must fit in. The pictures are only written, never compared, so a test fails on
// the box checks and not on how a picture looks. Frame time is advanced before most pictures so
// that the screen has moved on from its first frame.
struct ScreenSize {
    int width, height;
};

// Two boxes overlap only if their ranges cross both in x and in y. The comparisons are strict, so
// boxes that merely touch count as apart: one spanning x 0 to 10 and another 10 to 20 pass at any
// height.
bool apart(const Rect& a, const Rect& b) {
    return !(a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
             b.getMinY() < a.getMaxY());
}

class SignInPictures : public SignInFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
    // Replaces the fixture's SetUp, so the engine is opened once, at the parameter's size instead
    // of the default 640 by 1136. TearDown is still the fixture's.
    void SetUp() override { open(GetParam().width, GetParam().height); }
    Rect screen() const { return Rect(0, 0, float(GetParam().width), float(GetParam().height)); }
    // Returns null both when no node has the name and when the node is not a label, so check the
    // result before measuring it.
    engine::Label* label(const char* name) const {
        return dynamic_cast<engine::Label*>(app->findByName(name));
    }
};

TEST_P(SignInPictures, LoadingAtEachStepAndTheRetryLine) {
    // A server that never answers the configuration keeps the scene at step 1 with the line.
    DesktopPlatform::setConfigUrl("http://127.0.0.1:1/client/ggs");
    DesktopPlatform::setTimeUrl("");
    app->director()->runWithScene(LoadingScene::createScene());
    app->step();
    LoadingScene* loading = app->findByType<LoadingScene>();
    ASSERT_NE(loading, nullptr);
    app->advance(0.3f);
    shot("signin_loading_step0");

    app->advance(3.6f);  // the logo has finished
    // The failed connection is reported in real time, so the line is waited for with pumpUntil;
    // advancing frame time alone would not guarantee it.
    ASSERT_TRUE(pumpUntil([&] { return loading->getRetryText().find("Retrying in") != std::string::npos; }));
    shot("signin_loading_retry");
    engine::Node* bar = app->findByName("loadingFrame");
    ASSERT_NE(bar, nullptr);
    Rect barBox = worldBox(bar);
    EXPECT_TRUE(inside(barBox, screen()));
    for (const char* name : {"status", "retry"}) {
        engine::Label* text = label(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_TRUE(inside(textBox(text), screen())) << name << " is cut off";
        EXPECT_TRUE(apart(textBox(text), barBox)) << name << " runs into the bar";
    }
    // The y axis points up, so "under" means that the top of the text is lower than the bottom
    // edge of the bar. The loop above has already made sure that the label exists.
    EXPECT_LT(textBox(label("retry")).getMaxY(), barBox.getMinY()) << "the line sits under the bar";

    // The sign-in step, as a returning player sees it while the platform signs in.
    startServer();
    auto& store = engine::KeyValueStore::shared();
    // The stored values make this a returning player, and they are written before the new loading
    // scene is created. startServer has also pointed the configuration address at a server that
    // answers, so the scene can get past step 1.
    store.setBool("FirstLoad", true);
    store.setString("ClientKey", "00112233445566778899aabbccddeeff");
    app->director()->replaceScene(LoadingScene::createScene());
    app->step(2);
    // Looked up again because the earlier pointer belongs to the scene just replaced.
    loading = app->findByType<LoadingScene>();
    ASSERT_TRUE(pumpUntil([&] { return loading->getStatusText() == "Logging in..."; }));
    app->advance(3.0f);
    shot("signin_loading_step2");
    EXPECT_FLOAT_EQ(loading->getPercent(), 62.5f);
}

TEST_P(SignInPictures, SignInSceneAndItsAlerts) {
    app->director()->runWithScene(GoogleLoginScene::createScene());
    app->step();
    shot("signin_scene");
    for (const char* name : {"guest", "signIn", "terms", "privacy", "agree"}) {
        engine::Node* node = app->findByName(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_TRUE(inside(worldBox(node), screen())) << name << " is cut off";
    }
    EXPECT_TRUE(apart(worldBox(app->findByName("guest")), worldBox(app->findByName("signIn"))));

    tapNamed("guest");
    app->advance(1.0f);
    shot("signin_agree_alert");
    ASSERT_NE(alert(), nullptr);
    EXPECT_TRUE(inside(textBox(alert()->getMessageLabel()), worldBox(alert()->getPanel())));
    // Closes the alert so that the next picture shows the agreed scene without it.
    alert()->onCancel(false);
    app->step();

    tapNamed("agree");
    app->step();
    shot("signin_scene_agreed");

    // The alert is built directly with the sign-in manager's text, which avoids sitting through
    // all the repeats and their pauses just to see it.
    AlertView* failed = AlertView::createWithLayer(app->findByType<GoogleLoginScene>(),
                                                   LoginManager::kUnreachableText, 7, false, -1);
    app->advance(1.0f);
    shot("signin_unreachable_alert");
    EXPECT_TRUE(inside(textBox(failed->getMessageLabel()), worldBox(failed->getPanel())));
}

TEST_P(SignInPictures, TheDesktopSignInDialog) {
    startServer();
    loadConfiguration();
    app->director()->runWithScene(GoogleLoginScene::createScene());
    app->step();
    tapNamed("agree");
    tapNamed("signIn");
    // Here the platform's own desktop sign-in runs, and no callback is made by the test. The tap
    // on "signIn" has to bring up the dialog, which needs the agreement given first.
    ASSERT_TRUE(pumpUntil([&] { return DesktopSignIn::getInstance()->getDialog() != nullptr; }));
    app->advance(1.0f);
    SignInDialog* dialog = DesktopSignIn::getInstance()->getDialog();
    shot("signin_dialog_empty");

    // Long values together with a visible message put the layout under the most strain: the text
    // must stay within its field and the message clear of everything else.
    dialog->getNameField()->setString("Wilhelmina Featherstonehaugh");
    dialog->getEmailField()->setString("wilhelmina.featherstonehaugh@example.org");
    dialog->getPasswordField()->setString("a long password");
    dialog->showMessage(DesktopSignIn::kUnreachableText);
    app->step();
    shot("signin_dialog_filled");
    Rect panel = worldBox(dialog->getPanel());
    EXPECT_TRUE(inside(panel, screen()));
    std::vector<Rect> parts;
    // The element type is spelled out so that text fields and buttons can share one list as plain
    // nodes.
    for (engine::Node* node : std::initializer_list<engine::Node*>{
             dialog->getNameField(), dialog->getEmailField(), dialog->getPasswordField(),
             dialog->getCreateButton(), dialog->getSignInButton(), dialog->getCloseButton()}) {
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(inside(worldBox(node), panel)) << node->getName() << " leaves the panel";
        parts.push_back(worldBox(node));
    }
    for (const char* name : {"SignInMessage", "SignInTitle"}) {
        engine::Label* text = label(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_TRUE(inside(textBox(text), panel)) << name << " leaves the panel";
        parts.push_back(textBox(text));
    }
    // Compares each pair once: six controls and two labels make 8 parts and 28 pairs. A failure
    // prints positions in the order added, so 0 is the name field, 5 the close button, 6 the
    // message and 7 the title.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_TRUE(apart(parts[i], parts[j])) << i << " and " << j;
    for (engine::TextField* field : {dialog->getNameField(), dialog->getEmailField()})
        EXPECT_TRUE(inside(textBox(field->getLabel()), worldBox(field)))
            << field->getName() << " spills over";
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, SignInPictures,
                         ::testing::Values(ScreenSize{640, 1136}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence the "x" between the numbers, as in s640x1136. The
                             // names must also differ, so each size may be listed only once.
                             return "s" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
