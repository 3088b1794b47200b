// Every popup and scene the player sees, on the generated assets at 640x1136 and 1080x1920: each
// frame is written to visual/<name>_<W>x<H>.png in the build folder for a person to look at, and
// checked for the layout faults a player would notice (a panel, button or text off the screen,
// a button or text outside its panel, texts running into each other, things off-centre).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "bridge/JNITool.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/MainQueue.h"
#include "engine/base/WallClock.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "game/DirectStart.h"
#include "game/GameBoardManager.h"
#include "game/Gem.h"
#include "platform/AllTimeBoardPopup.h"
#include "platform/DesktopPlatform.h"
#include "platform/RewardClipPopup.h"
#include "scenes/GameScene.h"
#include "scenes/MainScene.h"
#include "scenes/ResultScene.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/PopupBase.h"
#include "ui/WidgetFactory.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;

struct ScreenSize {
    int width, height;
};

// Gives for example "640x1136". The same text ends each picture's file name and, with an "s" in
// front, names the test instance, so a failing test can be matched to its picture.
std::string sizeName(const ScreenSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// The node's own box (content size) in world coordinates.
Rect worldBox(const engine::Node* node) {
    // The transform carries the scale of the node and its ancestors, so a panel still growing in
    // its bounce gives a smaller box. Let popups settle before measuring them.
    return node->getNodeToWorldTransform().apply(Rect(engine::Vec2(0, 0), node->getContentSize()));
}

std::string describe(const Rect& r) {
    // snprintf cuts the text at 95 characters and still ends it with a zero, so a wildly large
    // coordinate shortens the message but cannot overrun the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f..%.1f, %.1f..%.1f)", r.getMinX(), r.getMaxX(), r.getMinY(),
                  r.getMaxY());
    return text;
}

// Half a point of slack for rounding in the transforms.
::testing::AssertionResult inside(const Rect& inner, const Rect& outer) {
    // On a 640 wide screen a box from -0.4 to 640.4 still counts as inside, while one ending at
    // 640.6 does not. The slack is in world units and is not scaled with the screen.
    const float slack = 0.5f;
    if (inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack &&
        inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(inner) << " is not inside " << describe(outer);
}

::testing::AssertionResult apart(const Rect& a, const Rect& b) {
    // The comparisons are strict, so boxes that share just an edge are apart: 0..10 and 10..20 do
    // not overlap because 10 < 10 is false. Both axes must overlap for a failure, and there is no
    // slack as in inside().
    bool overlap = a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
                   b.getMinY() < a.getMaxY();
    if (!overlap) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(a) << " overlaps " << describe(b);
}

// The box of a label's drawn text (its bitmap, centred in the content box as the label draws it).
Rect textBox(const engine::Label* label) {
    engine::Size content = label->getContentSize();
    engine::Size text = label->getTextSize();
    // Text larger than the content box is counted as the content box. A 120x24 text in a 200x40
    // box gives the local rectangle at (40, 8), which is then taken to world coordinates.
    float w = std::min(content.width, text.width), h = std::min(content.height, text.height);
    return label->getNodeToWorldTransform().apply(
        Rect((content.width - w) / 2, (content.height - h) / 2, w, h));
}

// Fixture for one test at one screen size. SetUp builds a new app and resets the shared state, and
// TearDown resets it again, since popups, platform and queue are global and would otherwise carry
// over. A test usually opens something on a scene, advances past its animation, takes the picture
// and then measures, so the picture exists even when a check fails.
class VisualTest : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override {
        const char* assets = std::getenv("LUSTRAX_ASSET_DIR");
        // The null check comes first because a path must not be built from a null pointer. One
        // known picture stands for the whole folder, and a failure here keeps the test body from
        // running.
        ASSERT_TRUE(assets && fs::exists(fs::path(assets) / "Images/Common/sprAlert.png"))
            << "the pictures need the generated asset folder (LUSTRAX_ASSET_DIR)";
        // Read before the paths are replaced, so that TearDown can put back what was there.
        savedPaths = engine::FileUtils::searchPaths();
        engine::FileUtils::setSearchPaths({assets});
        size = GetParam();
        app = std::make_unique<engine::HeadlessApp>(static_cast<float>(size.width),
                                                    static_cast<float>(size.height));
        outDir = fs::current_path() / "visual";
        fs::create_directories(outDir);
        engine::FileUtils::setWritablePath(::testing::TempDir() + "lustrax-visual-tests");
        engine::KeyValueStore::shared().open(::testing::TempDir() + "lustrax-visual-tests/store.sqlite");
        // Work queued by an earlier test must not run in this test's frames.
        engine::MainQueue::shared().clear();
        // Fixes the zone, so what is derived from local time does not depend on the machine
        // running the tests.
        engine::WallClock::setUtcOffsetMinutes(0);
        PopupBase::initPopupBase();
        DesktopPlatform::reset();
        g_mApi.clear();
        // GAMETIME is a global made once and kept for the later tests, so its offset has to be set
        // back to 0 for each of them.
        if (!GAMETIME) GAMETIME = new GameTime(0, 0);
        GAMETIME->setOffset(0);
    }

    void TearDown() override {
        // The app goes first, so the font cache and the queue are emptied after the scenes that
        // used them have been torn down with it.
        app.reset();
        engine::FontCache::clear();
        engine::MainQueue::shared().clear();
        PopupBase::initPopupBase();
        DesktopPlatform::reset();
        GameBoardManager::getInstance()->initArranger();
        g_mApi.clear();
        engine::FileUtils::setSearchPaths(savedPaths);
    }

    Rect screen() const {
        return Rect(0, 0, static_cast<float>(size.width), static_cast<float>(size.height));
    }
    // Turns design pixels into screen pixels in the checks below, so one limit such as 24 * fit()
    // serves both screen sizes.
    float fit() const { return getFitScale(); }

    // A plain scene to put popups on.
    engine::Node* plainScene() {
        // The scene is run and stepped once before its layer is handed out, so a popup is added to
        // a running scene. Calling this again replaces the scene, which gives each case of a table
        // a tree of its own.
        engine::Scene* scene = engine::Scene::create();
        auto* layer = engine::LayerColor::create(engine::Color4B(40, 60, 90, 255));
        scene->addChild(layer);
        app->director()->runWithScene(scene);
        app->step();
        return layer;
    }

    // "alert_ok" at the small size becomes alert_ok_640x1136.png. The ASSERT leaves just this
    // helper when writing fails: the test is marked as failed but goes on with its layout checks.
    void shot(const std::string& name) {
        std::string path = (outDir / (name + "_" + sizeName(size) + ".png")).string();
        ASSERT_TRUE(app->renderToPng(path)) << path;
    }

    // A popup's panel after the bounce: whole, on screen, centred, at the fit scale.
    void expectPanelSettled(PopupBase* popup) {
        // Call this after the bounce has ended, because the panel starts at scale 0. The scale is
        // checked first, so a popup measured too early is reported as such and not merely as a
        // wrong box.
        engine::Node* panel = popup->getPanel();
        EXPECT_FLOAT_EQ(panel->getScale(), fit()) << "the bounce ends at the fit scale";
        Rect box = worldBox(panel);
        EXPECT_TRUE(inside(box, screen()));
        EXPECT_NEAR(box.getMidX(), size.width / 2.0f, 1.0f);
        EXPECT_NEAR(box.getMidY(), size.height / 2.0f, 1.0f);
    }

    // An alert: panel settled, buttons and message inside the panel and clear of one another.
    void expectAlertLaidOut(AlertView* alert) {
        expectPanelSettled(alert);
        Rect panel = worldBox(alert->getPanel());
        Rect ok = worldBox(alert->getOkButton());
        EXPECT_TRUE(inside(ok, panel)) << "OK";
        engine::Label* message = alert->getMessageLabel();
        // Returns from this helper alone, which keeps textBox() below from following a null label.
        // The calling test continues.
        ASSERT_NE(message, nullptr);
        Rect text = textBox(message);
        EXPECT_TRUE(inside(text, panel)) << "message \"" << alert->getMessage() << "\"";
        EXPECT_TRUE(apart(text, ok)) << "message and OK";
        // Without a Cancel button the OK button has to be centred by itself. With one, the middle
        // of the two centres counts: buttons at 220 and 420 average 320, the middle of a 640 wide
        // screen. The tolerance of 8 design pixels grows with the fit scale.
        if (engine::MenuItem* cancel = alert->getCancelButton()) {
            Rect c = worldBox(cancel);
            EXPECT_TRUE(inside(c, panel)) << "Cancel";
            EXPECT_TRUE(apart(c, ok)) << "Cancel and OK";
            EXPECT_TRUE(apart(text, c)) << "message and Cancel";
            // The pair sits symmetrically about the panel's middle.
            EXPECT_NEAR((c.getMidX() + ok.getMidX()) / 2, panel.getMidX(), 8 * fit());
        } else {
            EXPECT_NEAR(ok.getMidX(), panel.getMidX(), 8 * fit());
        }
        // The message line is readable at the screen's scale: at least 24 design pixels high.
        EXPECT_GE(text.size.height, 24 * fit()) << "message text too small";
    }

    ScreenSize size{};
    // Held by pointer so that TearDown can destroy it before it clears the global state.
    std::unique_ptr<engine::HeadlessApp> app;
    // Under the directory the tests are started from, unlike the writable path and the store,
    // which go to the temporary folder.
    fs::path outDir;
    std::vector<std::string> savedPaths;
};

// ---- alert, indicator, bounce ----------------------------------------------------------------

struct AlertCase {
    // Serves both as the picture's name and as the trace shown with a failure, so it should be
    // unique among all the tables here.
    const char* name;
    const char* message;
    bool hasCancel;
};

// From a short line to a text that cannot fit at the normal font size. A new entry is pictured and
// checked at both screen sizes without further code.
const AlertCase kAlerts[] = {
    {"alert_ok", "Your lives are full again.", false},
    {"alert_ok_cancel", "Would you like to quit game now?", true},
    {"alert_long",
     "The server could not be reached. Please check your connection to the internet and try "
     "again in a moment; your score of this game is kept on the phone until then.",
     true},
    // Longer than the room above the buttons at the alert's font size.
    {"alert_very_long",
     "Your purchase could not be completed because the store did not answer in time. Nothing has been "
     "charged. "
     "Please check your connection to the internet and try again; if this keeps happening, write to us from "
     "the "
     "help pages and tell us the time it happened.",
     true},
};

TEST_P(VisualTest, AlertsOneAndTwoButtonsAndALongMessage) {
    for (const AlertCase& c : kAlerts) {
        SCOPED_TRACE(c.name);
        engine::Node* layer = plainScene();
        AlertView* alert = AlertView::createWithLayer(layer, c.message, 1, c.hasCancel, -1);
        // Long enough for the bounce to end, which expectAlertLaidOut() relies on.
        app->advance(1.0f);
        shot(c.name);
        expectAlertLaidOut(alert);
        // Called directly instead of tapping a button, so the same line also serves the alert that
        // has no Cancel button.
        alert->onCancel(false);
        app->step();
    }
}

TEST_P(VisualTest, PopupBounceStartsAtZeroAndEndsAtTheFitScale) {
    engine::Node* layer = plainScene();
    PopupBase* popup = PopupBase::createWithLayer(layer, "Images/Common/sprDialog", 100, true);
    // Read before any frame has run, so this is the scale the popup is created with.
    EXPECT_FLOAT_EQ(popup->getPanel()->getScale(), 0.0f);
    // A moment within the bounce, for the picture alone: nothing is measured here. The next
    // advance brings the total to 1.05 seconds, when the panel must have settled.
    app->advance(0.55f);
    shot("popup_bounce_mid");
    app->advance(0.5f);
    shot("popup_bounce_end");
    expectPanelSettled(popup);
}

TEST_P(VisualTest, ActivityIndicatorOverAScene) {
    app->director()->runWithScene(MainScene::createScene());
    app->step();
    engine::Node* layer = app->findByName("MainScene");
    ASSERT_NE(layer, nullptr);
    ActivityIndicator* indicator = ActivityIndicator::getInstance();
    indicator->startAnimating(layer);
    app->advance(0.35f);
    shot("activity_indicator");
    // The arguments are the other way round from the other checks: the screen must lie inside the
    // indicator, which may reach beyond the edges.
    EXPECT_TRUE(inside(screen(), worldBox(indicator))) << "the dim covers the screen";
    Rect spinner = worldBox(indicator->getSpinner());
    EXPECT_TRUE(inside(spinner, screen()));
    EXPECT_NEAR(spinner.getMidX(), size.width / 2.0f, 1.0f);
    EXPECT_NEAR(spinner.getMidY(), size.height / 2.0f, 1.0f);
    indicator->stopAnimating();
    // No frame is stepped in between, so stopAnimating() itself must clear the shared pointer.
    EXPECT_EQ(ActivityIndicator::me, nullptr);
}

// ---- the desktop platform's popups -------------------------------------------------------------

TEST_P(VisualTest, TestStoreDialog) {
    plainScene();
    // The call goes through the bridge, as the game's own calls do, and returns nothing used here,
    // so the dialog has to be found by its node name. The cast is unchecked and holds while
    // "TestStore" names an AlertView.
    JNITool::gojava(kBridgeClassPath, "buy", "", 5, 0);
    auto* dialog = static_cast<AlertView*>(app->findByName("TestStore"));
    ASSERT_NE(dialog, nullptr);
    app->advance(1.0f);
    shot("test_store");
    expectAlertLaidOut(dialog);
    dialog->onCancel(false);
}

TEST_P(VisualTest, RewardClipPopup) {
    engine::Node* layer = plainScene();
    RewardClipPopup* clip = RewardClipPopup::createWithLayer(layer, 5.0f);
    app->advance(1.0f);
    shot("reward_clip");
    expectPanelSettled(clip);
    Rect panel = worldBox(clip->getPanel());
    std::vector<engine::Label*> labels;
    // The scene beneath is plain, so the labels found are taken to be the clip's own and need no
    // names.
    for (engine::Label* l : app->findAllByType<engine::Label>()) labels.push_back(l);
    ASSERT_GE(labels.size(), 3u) << "title, countdown and Skip";
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(inside(textBox(labels[i]), panel)) << "\"" << labels[i]->getString() << "\"";
        // Starting at i + 1 compares each pair once: three labels give 0-1, 0-2 and 1-2, and no
        // label is compared with itself.
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_TRUE(apart(textBox(labels[i]), textBox(labels[j])))
                << "\"" << labels[i]->getString() << "\" and \"" << labels[j]->getString() << "\"";
    }
    clip->skip();
}

TEST_P(VisualTest, HouseBanner) {
    plainScene();
    JNITool::gojava(kBridgeClassPath, "showBanner", "", 0, 0);
    engine::Node* banner = DesktopPlatform::getBanner();
    ASSERT_NE(banner, nullptr);
    app->step();
    shot("house_banner");
    Rect box = worldBox(banner);
    EXPECT_TRUE(inside(box, screen()));
    EXPECT_NEAR(box.size.width, static_cast<float>(size.width), 0.5f) << "the banner spans the screen";
    // The text is recognised as a label directly under the banner. The dynamic_cast in the
    // condition is what makes the static_cast below correct.
    auto* text = app->find(
        [&](engine::Node* n) { return dynamic_cast<engine::Label*>(n) && n->getParent() == banner; });
    ASSERT_NE(text, nullptr);
    Rect t = textBox(static_cast<engine::Label*>(text));
    EXPECT_TRUE(inside(t, box));
    // The line keeps its share of the banner on a bigger screen.
    EXPECT_GE(t.size.height, box.size.height * 0.25f) << "banner text too small for its bar";
    EXPECT_NEAR(t.getMidX(), size.width / 2.0f, 1.0f);
    JNITool::gojava(kBridgeClassPath, "hideBanner", "", 0, 0);
}

struct AllTimeBoardCase {
    const char* name;
    // Passed straight to the popup's onBoard(), so these cases need no server and give the same
    // picture on each run.
    const char* reply;    // nullptr: the popup as it opens without a server
    const char* message;  // expected message line ("" when rows show, nullptr: not compared)
};

// In the replies "u" and "sc" run side by side, one name to one score, so keep them equally long.
// In "alltime_rows" both have 12 entries, and "rk" 3 with "bs" 99999 agrees with the third score.
const AllTimeBoardCase kBoards[] = {
    {"alltime_unreachable", nullptr, AllTimeBoardPopup::kUnreachableMessage},
    {"alltime_empty", "{\"s\":\"OK\",\"u\":[],\"sc\":[],\"rk\":0,\"bs\":0}", "No scores yet."},
    {"alltime_rows",
     "{\"s\":\"OK\",\"u\":[\"Wolfgang Maximilian Ober\",\"WWWWWWWWWWWWWWWWWWWWWWWW\",\"ann\",\"Zoe K.\","
     "\"player_0005\",\"Ìñtërnâtiônàlizætiøn\",\"7\",\"Bo\",\"Carla\",\"Dmitri\",\"Eve\",\"Finn\"],"
     "\"sc\":[987654321,123456789,99999,54321,4321,4000,3999,300,299,20,1,0],\"rk\":3,\"bs\":99999}",
     ""},
    // A refusal that says more than the window holds: the whole lines that fit, then "...".
    {"alltime_long_refusal",
     "{\"s\":\"Unauthorized\",\"msg\":\"Your sign-in has expired on this device. Your sign-in has expired on "
     "this device. Your sign-in has expired on this device. Your sign-in has expired on this device. Your "
     "sign-in has expired on this device. Your sign-in has expired on this device. Your sign-in has expired "
     "on this device. Your sign-in has expired on this device. Your sign-in has expired on this device. Your "
     "sign-in has expired on this device. Your sign-in has expired on this device. Your sign-in has expired "
     "on this device. Your sign-in has expired on this device. Your sign-in has expired on this device. Your "
     "sign-in has expired on this device. Your sign-in has expired on this device. Your sign-in has expired "
     "on this device. Your sign-in has expired on this device. Your sign-in has expired on this device. Your "
     "sign-in has expired on this device. Your sign-in has expired on this device. Your sign-in has expired "
     "on this device. Your sign-in has expired on this device. Your sign-in has expired on this device. Your "
     "sign-in has expired on this device. Your sign-in has expired on this device. Your sign-in has expired "
     "on this device. Your sign-in has expired on this device. Your sign-in has expired on this device. Your "
     "sign-in has expired on this device. \"}",
     nullptr},
    // Names far longer than the server allows, from a broken one: their starts with "...".
    {"alltime_overlong_names",
     "{\"s\":\"OK\",\"u\":["
     "\"\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf"
     "\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf"
     "\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf\u00cf[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\","
     "\"Line\\nbreak and tab\\tin a name\",\"ann\"],"
     "\"sc\":[7200,5000,12],\"rk\":0,\"bs\":0}",
     ""},
};

TEST_P(VisualTest, AllTimeBoardPopupRowsUnreachableAndEmpty) {
    for (const AllTimeBoardCase& c : kBoards) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so the lookups of "Close" and "row1" further down find this
        // popup's nodes and not those of the case before.
        engine::Node* layer = plainScene();
        AllTimeBoardPopup* popup = AllTimeBoardPopup::createWithLayer(layer);
        // Delivered before the first frame, so the popup has its final content by the time it is
        // pictured.
        if (c.reply) popup->onBoard(c.reply);
        app->advance(1.0f);
        shot(c.name);
        if (c.message) {
            EXPECT_EQ(popup->getMessage(), c.message);
        } else {
            // Only what fits the window, with "..." after it.
            const std::string shown = popup->getMessage();
            // For a text shorter than three characters, size() - 3 would wrap round and substr
            // would throw. Requiring more than three also means that something stands before the
            // dots.
            ASSERT_GT(shown.size(), 3u);
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            auto* message = static_cast<engine::Label*>(popup->getPanel()->getChildByName("Message"));
            ASSERT_NE(message, nullptr);
            EXPECT_LE(message->getTextSize().height, popup->getScrollView()->getViewSize().height);
            // Together with the line above this bounds the cut from both sides: the text may not
            // exceed the window, but it must fill over half of it, so cutting a long refusal down
            // to one line would fail.
            EXPECT_GT(message->getTextSize().height, popup->getScrollView()->getViewSize().height / 2);
        }
        expectPanelSettled(popup);
        Rect panel = worldBox(popup->getPanel());
        Rect rows = worldBox(popup->getScrollView());
        EXPECT_TRUE(inside(rows, panel)) << "the rows' window";
        auto* close = app->findByName("Close");
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(inside(worldBox(close), panel)) << "close button";
        EXPECT_TRUE(apart(worldBox(close), rows)) << "close button and rows";
        // The headings, the message and the close button's text (the rows scroll and are clipped).
        engine::Node* container = popup->getScrollView()->getContainer();
        for (engine::Label* l : app->findAllByType<engine::Label>()) {
            // Row labels are recognised by their depth: label, row, container. If the rows gain
            // another level of nodes, this test no longer skips them and scrolled-out rows would
            // be checked against the panel.
            if (!l->isVisible() || l->getString().empty() || l->getParent()->getParent() == container)
                continue;
            EXPECT_TRUE(inside(textBox(l), panel)) << "\"" << l->getString() << "\"";
        }
        // Rows are named from 1, not 0. With no rows, as in the empty and refused cases, the loop
        // does nothing.
        for (int i = 1; i <= popup->getRowCount(); ++i) {
            engine::Node* row = app->findByName("row" + std::to_string(i));
            ASSERT_NE(row, nullptr);
            auto* name = static_cast<engine::Label*>(row->getChildByName("name"));
            auto* rank = static_cast<engine::Label*>(row->getChildByName("rank"));
            auto* score = static_cast<engine::Label*>(row->getChildByName("score"));
            // The casts above leave a missing child null, so this check has to come before the
            // names are read.
            ASSERT_TRUE(name && rank && score);
            SCOPED_TRACE(name->getString());
            // Horizontally every part of the row stays in the window, and the three stay apart.
            Rect n = textBox(name), r = textBox(rank), s = textBox(score);
            // The rank bounds the row on the left and the score on the right. Their vertical place
            // is not checked, because rows beyond the window are reached by scrolling.
            EXPECT_GE(r.getMinX(), rows.getMinX() - 0.5f);
            EXPECT_LE(s.getMaxX(), rows.getMaxX() + 0.5f);
            EXPECT_TRUE(apart(r, n)) << "rank and name";
            EXPECT_TRUE(apart(n, s)) << "name and score";
        }
        popup->close();
        app->step();
    }
}

// ---- scenes ------------------------------------------------------------------------------------

TEST_P(VisualTest, DirectStartWaitingScene) {
    // Between games, with no server: it counts down to the next game.
    app->setWallClock(1767261600 + 4);  // cycle second 124
    // The local URL is one where no server is expected, so the scene has to get by without a
    // configuration.
    startSharedGameDirectly("http://127.0.0.1:1/client/ggs");
    app->step();
    shot("direct_start_first");
    engine::Label* status = nullptr;
    for (int i = 0; i < 400; ++i) {
        // Clock and frames move together by 0.05 seconds, up to 20 seconds in 400 rounds. The 5 ms
        // sleep below adds real time, at least 2 seconds over the whole loop, for work that does
        // not run in the frames.
        app->advanceWallClock(0.05);  // the countdown follows the clock's seconds
        app->step(1, 0.05f);
        status = static_cast<engine::Label*>(app->find([](engine::Node* n) {
            auto* l = dynamic_cast<engine::Label*>(n);
            // rfind with position 0 tests for a beginning, so the line matches whatever time
            // follows it.
            return l && l->getString().rfind("Next game in", 0) == 0;
        }));
        if (status) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(status, nullptr) << "the waiting scene counts down";
    shot("direct_start_waiting");
    Rect t = textBox(status);
    EXPECT_TRUE(inside(t, screen()));
    EXPECT_NEAR(t.getMidX(), size.width / 2.0f, 1.0f);
    EXPECT_GE(t.size.height, 24 * fit()) << "status text too small";
}

TEST_P(VisualTest, GameSceneHudAndTheQuitAlert) {
    // The test runs once for each screen size in the same process, while the animations are loaded
    // just the first time and kept.
    static bool loaded = false;
    if (!loaded) {
        loadAnimation();
        loaded = true;
    }
    for (int& n : ME->nPowerup) n = 12;
    ME->nPowerup[3] = 999;  // three digits, the widest count a badge has to hold
    ME->szName = "visual";
    // Powerups and arranger are global like the player, so what an earlier game left must be
    // cleared before the scene is created.
    g_vPowerUp.clear();
    GameBoardManager::getInstance()->initArranger();
    app->setWallClock(1767261600 + 40);
    engine::Scene* scene = GameScene::createScene();
    app->director()->runWithScene(scene);
    // Relies on the game layer being the scene's first child; the cast does not check it.
    auto* game = static_cast<GameScene*>(scene->getChildren().front());
    // Waits for the game to start, for at most 300 steps of 0.01 seconds, which is 3 seconds. The
    // assertion after it tells a start from a timeout.
    for (int i = 0; i < 300 && !game->isGameRunning(); i++) app->step(1, 0.01f);
    ASSERT_TRUE(game->isGameRunning());
    app->advance(0.3f, 0.01f);
    shot("game_scene");

    Rect time = textBox(game->getTimeLabel());
    EXPECT_TRUE(inside(time, screen()));
    EXPECT_TRUE(inside(time, worldBox(game->getTimeLabel()->getParent()))) << "time inside its plate";
    for (int kind = 0; kind < 4; ++kind) {
        Rect label = textBox(game->getPowerupLabel(kind));
        EXPECT_TRUE(inside(label, screen())) << "powerup " << kind;
    }
    // Visits the 7 columns of 8 gems. Each place must hold a gem, since worldBox() follows the
    // pointer, which is why the board is looked at after the start and not before.
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            EXPECT_TRUE(inside(worldBox(game->gemAt(x, y)), screen())) << x << "," << y;
    // The score in the top bar's strip and the no-seed line in the bottom bar's, clear of the rest.
    const Rect score = textBox(game->getScoreLabel()), noSeed = textBox(game->getNoSeedLabel());
    EXPECT_TRUE(inside(score, screen()));
    EXPECT_TRUE(inside(noSeed, screen()));
    EXPECT_TRUE(apart(score, time));
    // Measured against the parent of the fill and not the fill itself.
    EXPECT_TRUE(apart(score, worldBox(game->getEnergyFill()->getParent())));
    for (int kind = 0; kind < 4; ++kind) EXPECT_TRUE(apart(noSeed, textBox(game->getPowerupLabel(kind))));

    // A crush: its points rise from the group for a moment.
    const std::vector<Matrix> move = game->getSolution();
    // front() on an empty list is undefined, so the test stops here if the board offers no move.
    ASSERT_FALSE(move.empty());
    app->tap(posGem[move.front().x][move.front().y]);
    // Short on purpose: the points are on the screen just for a moment and have to be found while
    // they are there.
    app->advance(0.25f, 0.01f);
    shot("game_crush");
    auto* points = static_cast<engine::Label*>(app->findByName("crushScore"));
    ASSERT_NE(points, nullptr);
    EXPECT_TRUE(inside(textBox(points), screen()));
    // Lets the crush play out before the back key, so the alert is pictured over a board at rest.
    app->advance(1.0f, 0.01f);

    app->pressBack();
    auto* alert = app->findByType<AlertView>();
    ASSERT_NE(alert, nullptr) << "the back key asks to quit";
    app->advance(1.0f, 0.01f);
    shot("game_quit_alert");
    expectAlertLaidOut(alert);
    alert->onCancel(false);
    app->step();
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, VisualTest,
                         ::testing::Values(ScreenSize{640, 1136}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so sizeName() must not gain other characters. The results read like
                             // RewardClipPopup/s640x1136.
                             return "s" + sizeName(info.param);
                         });

}  // namespace
