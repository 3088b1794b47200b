// The rows of the settings and help screens: each button's image and what it does.
#include "scenes/menus/MenuScreens.h"

#include "app/GameState.h"
#include "app/User.h"
#include "net/HttpTools.h"
#include "popups/settings/GameSettingsPopup.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/MainScene.h"
#include "ui/AlertView.h"
#include "ui/NavigateView.h"

namespace {

// A help page opened from a topic screen, whose back leads to that screen.
std::function<void()> page(const char* file, int back) {
    // The lambda keeps the pointer, not the text, so `file` must live as long as the row; the
    // string literals passed below do.
    return [file, back] { openHelpPage(file, back); };
}

// Wraps the call so that it is made at the tap and not while the row list is being built. As in
// page(), only the pointer is kept.
std::function<void()> java(const char* method) {
    return [method] { callJava(method); };
}

// T is any class with a static createScene(). The scene is built at the tap, so building one
// screen does not build the screens behind its buttons, and each tap gets a new one.
template <class T>
std::function<void()> screen() {
    return [] { slideToScene(T::createScene()); };
}

}  // namespace

// Unlike the other screens here, this one also records itself in SCENEID and CURRENT_LAYER, and
// does so before its parts are built.
bool MainSettingScene::init() {
    if (!engine::Layer::init()) return false;
    SCENEID = SCENE_MAIN_SETTING;
    CURRENT_LAYER = this;
    return build(BACK_MAIN,
                 {
                     {1, "Images/Settings/btnUpgrade", java("upgrade")},
                     {2, "Images/Settings/btnWhatisnew",
                      [this] {
                          AlertView* alert = AlertView::createWithLayer(
                              this, "    Version 1.3\n    -Leaderboards added.", 3, false, -1);
                          if (alert) alert->leftJustify();
                      }},
                     {3, "Images/Settings/btnGplus",
                      [this] {
                          // Read at the tap, so the player's state at that moment decides, not the
                          // one when the screen was built.
                          if (ME->bGuest)
                              AlertView::createWithLayer(this, "Disabled for guest mode!", 1, false, 1);
                          else
                              callJava("googleCommunity");
                      }},
                     {4, "Images/Settings/btnSettings", [this] { GameSettingsPopup::createWithLayer(this); }},
                     {5, "Images/Settings/btnHelp", screen<HelpScene>()},
                 });
}

// Each row opens a screen that passes BACK_HELP to build(), so the back button of all five returns
// here.
bool HelpScene::init() {
    if (!engine::Layer::init()) return false;
    return build(BACK_MAIN_SETTING, {
                                        {1, "Images/Help/btnLearntoplay", screen<LearnScene>()},
                                        {2, "Images/Help/btnSupport", screen<SupportScene>()},
                                        {3, "Images/Help/btnFeedback", screen<FeedbackScene>()},
                                        {4, "Images/Help/btnConnect", screen<ConnectScene>()},
                                        {5, "Images/Help/btnLegal", screen<LegalScene>()},
                                    });
}

// build() reaches this class's own createMenu(), which puts the buttons in a scroll view. The tags
// skip 5 without effect: buttons are placed by their order in the list, and onClick() compares
// tags for equality.
bool LearnScene::init() {
    if (!engine::Layer::init()) return false;
    // The pages cancel what is still being asked, as leaving for the viewer from here always has.
    auto learnPage = [](const char* file) {
        // `file` is captured by value because learnPage's parameter is gone by the time of the
        // tap. The cancelling comes before the viewer is built, so it cannot touch a request the
        // new scene might start.
        return [file] {
            HttpTools::cancelAllRequest();
            openHelpPage(file, BACK_LEARN);
        };
    };
    return build(BACK_HELP,
                 {
                     {1, "Images/Help/btnYoutube", java("watchYoutube")},
                     {2, "Images/Help/btnLeaderboards", learnPage("Html/help_Learn_Leaderboards.html")},
                     {3, "Images/Help/btnTaglines", learnPage("Html/help_Learn_Taglines.html")},
                     {4, "Images/Help/btnPlayerratings", learnPage("Html/help_Learn_Ratings.html")},
                     {6, "Images/Help/btnTips", learnPage("Html/help_Learn_Tips.html")},
                 });
}

// Two back targets are in play: BACK_HELP is for this screen's own bar, while BACK_SUPPORT goes
// with each page so that the viewer returns here. The last row opens no page and needs none.
bool SupportScene::init() {
    if (!engine::Layer::init()) return false;
    return build(
        BACK_HELP,
        {
            {1, "Images/Help/btnWrongLeaderboard", page("Html/help_Support_Leaderboards.html", BACK_SUPPORT)},
            {2, "Images/Help/btnNoBonus", page("Html/help_Support_Bonus.html", BACK_SUPPORT)},
            {3, "Images/Help/btnUninstall", page("Html/help_Support_Uninstall.html", BACK_SUPPORT)},
            {4, "Images/Help/btnContact", java("googleCommunity")},
        });
}

// All four rows open pages, each carrying BACK_FEEDBACK for the way back from the viewer.
bool FeedbackScene::init() {
    if (!engine::Layer::init()) return false;
    return build(
        BACK_HELP,
        {
            {1, "Images/Help/btnOfflinePlay", page("Html/help_Feedback_Offline.html", BACK_FEEDBACK)},
            {2, "Images/Help/btnOtherLanguage", page("Html/help_Feedback_Languages.html", BACK_FEEDBACK)},
            {3, "Images/Help/btnMoreTime", page("Html/help_Feedback_MoreTime.html", BACK_FEEDBACK)},
            {4, "Images/Help/btnOtherIssue", page("Html/help_Feedback_LetterBug.html", BACK_FEEDBACK)},
        });
}

// Every row goes to the Java part and none to the viewer, which is why installMenuScreens() has no
// back entry for this screen.
bool ConnectScene::init() {
    if (!engine::Layer::init()) return false;
    return build(BACK_HELP, {
                                {1, "Images/Help/btnFacebook", java("facebookPage")},
                                {2, "Images/Help/btnGooglePlus", java("googleCommunity")},
                                {3, "Images/Help/btnInvite", java("appInvite")},
                            });
}

// BACK_LEGAL in the rows works together with its entry in installMenuScreens(); a new topic screen
// with pages needs both.
bool LegalScene::init() {
    if (!engine::Layer::init()) return false;
    return build(BACK_HELP,
                 {
                     {1, "Images/Help/btnPermission", page("Html/help_Legal_Permissions.html", BACK_LEGAL)},
                     {2, "Images/Help/btnTermsOfService", page("Html/help_Legal_TOS.html", BACK_LEGAL)},
                     {3, "Images/Help/btnPrivacy", page("Html/help_Legal_Privacy.html", BACK_LEGAL)},
                 });
}

// Registers functions rather than scenes, so going back builds the target screen anew. It has to
// run before a back button relies on one of these entries.
void installMenuScreens() {
    MainScene::createSettingScene = &MainSettingScene::createScene;
    // The sign-in scene is no menu screen, but its back entry is set here with the others.
    NavigateView::setBackScene(BACK_LOGIN, &GoogleLoginScene::createScene);
    NavigateView::setBackScene(BACK_MAIN_SETTING, &MainSettingScene::createScene);
    NavigateView::setBackScene(BACK_HELP, &HelpScene::createScene);
    NavigateView::setBackScene(BACK_LEARN, &LearnScene::createScene);
    NavigateView::setBackScene(BACK_SUPPORT, &SupportScene::createScene);
    NavigateView::setBackScene(BACK_FEEDBACK, &FeedbackScene::createScene);
    NavigateView::setBackScene(BACK_LEGAL, &LegalScene::createScene);
}
