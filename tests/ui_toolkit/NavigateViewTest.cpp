// NavigateView on the headless backend: where its buttons sit at both screen sizes, the alerts of
// the remove and options buttons for guests, missing and own selections, the back button and
// back key (popups first, the activity indicator blocks, the result scene's banner goes), and
// share and screenshot through a real screen capture.
#include <gtest/gtest.h>

#include <filesystem>

#include "ToolkitFixture.h"
#include "app/User.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"
#include "engine/ui/MenuItem.h"
#include "platform/DesktopPlatform.h"
#include "tests/support/TempDir.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/LeaderboardCell.h"
#include "ui/NavigateView.h"

namespace {

// Drives the navigation bar by calling its click handler with button tags or by pressing the back
// key, and watches what comes out: alerts, callbacks, scenes built, the banner and saved files.
// The bar reaches other screens through static hooks, which the tests fill with lambdas that
// record their calls. User, scene id, current layer and selection are globals that SetUp() puts
// into a known state and the tests then vary. TearDown() empties the hooks, while tests that
// change eBack set it back themselves.
class NavigateViewTest : public toolkittest::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        ME->szName = "me";
        ME->bGuest = false;
        SCENEID = SCENE_RESULT;
        CURRENT_LAYER = layer;
        LeaderboardCell::selectedCell = nullptr;
        // Sends what the app writes into this test's temporary folder, where the screenshot test
        // looks for its file.
        engine::FileUtils::setWritablePath(data.path());
    }
    void TearDown() override {
        // The hooks are static and their lambdas hold references to a test's local variables, so
        // they must not stay set once the test has returned.
        NavigateView::openPlayerOptions = nullptr;
        NavigateView::openAddFriend = nullptr;
        NavigateView::setBackScene(BACK_HELP, nullptr);
        DesktopPlatform::reset();
        CURRENT_LAYER = nullptr;
        ToolkitFixture::TearDown();
    }
    // A slot of -1 leaves a button out. Here add and remove are absent, share is at slot 1 and the
    // last two buttons take slots 0 and 2.
    NavigateView* resultBar() { return NavigateView::createWithLayer(layer, -1, -1, 1, 0, 2); }
    // Returns "" when no alert is open, which lets the case table below use "" for "no alert
    // expected".
    std::string shownAlert() const {
        auto* alert = app->findByType<AlertView>();
        return alert ? alert->getMessage() : "";
    }
    // Cancels the open alerts and steps the app once, so that shownAlert() in the next case does
    // not find an old one.
    void closeAlerts() {
        for (AlertView* alert : app->findAllByType<AlertView>()) alert->onCancel(false);
        app->step();
    }
    LeaderboardCell* cell(const std::string& name) {
        return LeaderboardCell::createWithParent(layer, name, 100, 1, engine::Vec2(320, 500), 3);
    }

    testsupport::TempDir data{"lustrax-ui-nav"};
};

TEST_F(NavigateViewTest, ActionButtonsSitAtTheirSlotsFromTheRightAtEverySize) {
    // The same button positions are expected at both sizes because they are in the bar's own
    // coordinates; the screen size shows in the bar's box and in the converted point below.
    for (auto [w, h] : {std::pair{640.0f, 1136.0f}, std::pair{1080.0f, 1920.0f}}) {
        open(w, h);
        NavigateView* bar = NavigateView::createWithLayer(layer, 2, 1, 0, -1, -1);  // the friends bar
        const auto& buttons = bar->getActionButtons();
        ASSERT_EQ(buttons.size(), 3u);
        // Slots are 65 apart, counted leftwards from 596: slot 2 is at 596 - 2 * 65 = 466.
        EXPECT_FLOAT_EQ(buttons[0]->getPositionX(), 466);  // add, slot 2
        EXPECT_FLOAT_EQ(buttons[1]->getPositionX(), 531);  // remove, slot 1
        EXPECT_FLOAT_EQ(buttons[2]->getPositionX(), 596);  // share, slot 0
        for (auto* b : buttons) EXPECT_FLOAT_EQ(b->getPositionY(), 79);
        // The bar spans the top edge and the buttons stay on screen.
        engine::Rect box = bar->getBoundingBox();
        EXPECT_FLOAT_EQ(box.getMaxY(), h);
        EXPECT_FLOAT_EQ(box.size.width, w);
        // Converted to screen coordinates first, since a position within the bar cannot be
        // compared with the screen width.
        engine::Vec2 right = bar->convertToWorldSpace(buttons[2]->getPosition());
        EXPECT_LT(right.x, w);
        bar->setButtonState(7, false);  // beyond the list: nothing
        // The index is the place in the button list, not the slot: 0 is the add button, which sits
        // at slot 2.
        bar->setButtonState(0, false);
        EXPECT_FALSE(buttons[0]->isVisible());
        EXPECT_FALSE(buttons[0]->isEnabled());
    }
}

TEST_F(NavigateViewTest, RemoveAndOptionsTellTheGuestAndTheUnselected) {
    std::string optionsFor;
    bool optionsNotFriend = false;
    // Stands in for the options popup and records whom it was opened for. An empty optionsFor
    // afterwards means that it was not called.
    NavigateView::openPlayerOptions = [&](engine::Node*, const std::string& name, bool notFriend) {
        optionsFor = name;
        optionsNotFriend = notFriend;
    };
    struct Case {
        const char* what;
        bool guest;
        int sceneId;
        const char* selected;  // nullptr: no selection
        bool selectedIsFriend;
        int tag;
        const char* alert;  // "" for none
        const char* options;
    };
    // The guest check is expected to come first: a guest gets its alert even with another player
    // selected. Off the result scene the options button does nothing, without even asking for a
    // selection.
    const Case cases[] = {
        {"guest options", true, SCENE_RESULT, "other", false, NAV_OPTIONS, "Disabled for guest mode!", ""},
        {"guest remove", true, SCENE_FRIEND, nullptr, false, NAV_REMOVE, "Disabled for guest mode!", ""},
        {"nothing selected", false, SCENE_RESULT, nullptr, false, NAV_OPTIONS, "Select a player name first.",
         ""},
        {"own row", false, SCENE_RESULT, "me", false, NAV_OPTIONS, "Select an other name.", ""},
        {"another player", false, SCENE_RESULT, "other", false, NAV_OPTIONS, "", "other"},
        {"a friend", false, SCENE_RESULT, "pal", true, NAV_OPTIONS, "", "pal"},
        {"options off the result scene", false, SCENE_MAIN, nullptr, false, NAV_OPTIONS, "", ""},
    };
    for (const Case& c : cases) {
        ME->bGuest = c.guest;
        SCENEID = c.sceneId;
        optionsFor.clear();
        NavigateView* bar = resultBar();
        // The selection is global and would carry over from the case before.
        LeaderboardCell::selectedCell = nullptr;
        if (c.selected) {
            LeaderboardCell* row = cell(c.selected);
            row->setFriend(c.selectedIsFriend);
            // Selects through the row's own click handler. The "me" row was not marked with
            // setMe(), so it can be selected, and the bar has to recognise the user by name.
            row->onClick(nullptr);
            ASSERT_EQ(LeaderboardCell::selectedCell, row);
        }
        // Calls the handler with a tag directly, so a case can use NAV_REMOVE although this bar
        // has no remove button.
        bar->onClick(bar, c.tag);
        app->step();
        EXPECT_EQ(shownAlert(), c.alert) << c.what;
        EXPECT_EQ(optionsFor, c.options) << c.what;
        // The callback receives the opposite of the row's friend mark: true for "other", false for
        // "pal". It is checked just where the popup should open.
        if (*c.options) EXPECT_EQ(optionsNotFriend, !c.selectedIsFriend) << c.what;
        closeAlerts();
        bar->removeFromParent();
    }
}

TEST_F(NavigateViewTest, AddOpensTheAddFriendPopupForGuestsToo) {
    int opened = 0;
    NavigateView::openAddFriend = [&](engine::Node* parent) {
        // The popup's parent must be the layer the bar was created on.
        EXPECT_EQ(parent, layer);
        ++opened;
    };
    ME->bGuest = true;
    NavigateView* bar = NavigateView::createWithLayer(layer, 2, 1, 0, -1, -1);
    bar->onClick(bar, NAV_ADD);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shownAlert(), "");
}

TEST_F(NavigateViewTest, TheBackKeyClosesAPopupFirstThenLeavesAndWaitsForTheIndicator) {
    int built = 0;
    // The factory's call count shows how often the app tried to leave; the scene itself is empty.
    NavigateView::setBackScene(BACK_HELP, [&] {
        ++built;
        return engine::Scene::create();
    });
    resultBar();
    // Chooses which registered scene the back button and back key lead to.
    NavigateView::eBack = BACK_HELP;
    app->step();
    AlertView::createWithLayer(layer, "popup", 1, false, 1);
    app->step();
    app->pressBack();
    app->step();
    EXPECT_EQ(app->findByType<AlertView>(), nullptr) << "the press closed the popup";
    // Shows that one press is used up by the popup and does not also leave the scene.
    EXPECT_EQ(built, 0) << "and only the popup";

    ActivityIndicator::getInstance()->startAnimating(layer);
    app->pressBack();
    // Checked with the popup already gone, so the indicator is what holds the key back.
    EXPECT_EQ(built, 0) << "nothing while the indicator is shown";
    ActivityIndicator::me->stopAnimating();
    app->step();

    app->pressBack();
    EXPECT_EQ(built, 1) << "with nothing open the back key leaves";
    // eBack is static and TearDown() does not touch it, so the value would reach the next test.
    NavigateView::eBack = BACK_MAIN;
}

TEST_F(NavigateViewTest, LeavingTheResultSceneHidesTheBanner) {
    int built = 0;
    NavigateView::setBackScene(BACK_HELP, [&] {
        ++built;
        return engine::Scene::create();
    });
    NavigateView* bar = resultBar();
    NavigateView::eBack = BACK_HELP;
    app->step();
    JNITool::gojava(kBridgeClassPath, "showBanner", "", 0, 2);
    app->step();
    // Proves that the banner is up, otherwise the null check after the click would pass without
    // showing anything.
    ASSERT_NE(DesktopPlatform::getBanner(), nullptr);
    bar->onClick(bar, NAV_BACK);
    // Read straight after the click without a step in between, so the banner has to go within the
    // click itself.
    EXPECT_EQ(DesktopPlatform::getBanner(), nullptr);
    EXPECT_EQ(built, 1);
    // No scene is registered for 42, so the count must stay at 1.
    NavigateView::eBack = 42;  // no destination: nothing happens
    bar->onClick(bar, NAV_BACK);
    EXPECT_EQ(built, 1);
    NavigateView::eBack = BACK_MAIN;
}

TEST_F(NavigateViewTest, ShareAndScreenshotCaptureTheScreen) {
    // A folder apart from the writable path, so that screenshot.png does not enter the count of
    // shared pictures.
    testsupport::TempDir pictures("lustrax-ui-pictures");
    DesktopPlatform::setPicturesDirectory(pictures.path());
    NavigateView* bar = resultBar();
    app->step();
    // Set up before the first click so that no message is missed. The capture finishes some frames
    // later, and its log line is how the test learns of it.
    engine::LogCapture log;
    bar->onClick(bar, NAV_SCREENSHOT);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Screenshot saved!"); }));
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "screenshot.png"));

    bar->onClick(bar, NAV_SHARE);
    bar->removeFromParent();  // the capture's answer outlives the bar
    // Waits for a different text from the one above, because the log still holds the first
    // capture's message.
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Share: screenshot saved to"); }));
    size_t shared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pictures.path()))
        shared += entry.is_regular_file();
    // The screenshot button must not have put a picture here, so the single file comes from
    // sharing.
    EXPECT_EQ(shared, 1u) << "the desktop's sharing keeps the picture";
}

}  // namespace
