// Pictures of the friends screen (both tabs) and of every social popup at 640x1136 and
// 1080x1920, written to visual/social_<what>_<W>x<H>.png in the build folder for a person to
// look at, with the checks a player would notice: a text off the screen or off its panel, texts
// running into each other. The players have the longest names the server takes, multi-byte ones
// among them, and long taglines.
#include <gtest/gtest.h>

#include <filesystem>

#include "SocialFixture.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "popups/social/AddFriendPopup.h"
#include "popups/social/OptionsPopup.h"
#include "popups/social/RemovePopup.h"
#include "popups/social/ReportPopup.h"
#include "popups/social/TaglineEditPopup.h"
#include "scenes/FriendScene.h"
#include "tests/support/LayoutChecks.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;
using namespace layoutcheck;

// Draws the friends screen and the social popups with long names and wide taglines, saves each as
// a picture, and checks the boxes of the texts against panels, rows and each other. SetUp signs
// these players up and makes each both a friend and a banned tagline of the device's player, so
// both tabs have rows. Each test runs once per screen size. The app must be stepped until data has
// arrived and animations have ended before boxes are measured, because positions read earlier
// would not be the final ones.
const std::string kLongNames[] = {"Wolfgang Maximilian Ober", "Αλέξανδρος Παπαδόπουλος1",
                                  "Владимир Константинович", "ann"};

class SocialPicturesTest : public socialtest::SocialFixture,
                           public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        SocialFixture::SetUp();
        // Matched to kLongNames by index, so both arrays must keep the same length and order. The
        // last one is empty: signUp then sends no country, which gives one row without a code.
        const char* countries[] = {"DE", "GR", "RU", ""};
        int n = 0;
        for (const std::string& name : kLongNames) {
            keys[name] = signUp(name, "p" + std::to_string(n) + "@example.org", countries[n]);
            ASSERT_FALSE(keys[name].empty()) << name;
            ++n;
            lxtest::post(
                port,
                "/SetTagline?v=17&k=" + keys[name] + "&m=" + lxtest::percentEncode("WWWWWWWWWWWWWWWWWWWW"),
                "");
            ASSERT_TRUE(call("AddFriendByName", "me", param("f", name)).ok());
            ASSERT_TRUE(call("AddTaglineBanByName", "me", param("f", name)).ok());
        }
        // The base SetUp has already opened the app at 640x1136. It is opened again here at the
        // size under test, while the players stay on the server.
        open(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
        outDir = fs::current_path() / "visual";
        fs::create_directories(outDir);
    }
    // Also settles the screen: a caller that measures boxes afterwards relies on these 60 steps
    // having been run.
    void picture(const std::string& what) {
        app->step(60);  // the popups' opening bounce
        const fs::path path = outDir / ("social_" + what + "_" + std::to_string(GetParam().first) + "x" +
                                        std::to_string(GetParam().second) + ".png");
        ASSERT_TRUE(app->renderToPng(path.string())) << path;
    }
    // Every label of the popup lies on its panel and no two of them overlap.
    void checkPanel(PopupBase* popup) {
        const Rect panel = worldBox(popup->getPanel());
        std::vector<engine::Label*> labels;
        for (engine::Label* label : app->findAllByType<engine::Label>()) {
            bool onPopup = false;
            // Climbs from the label to the root, so a label nested at any depth inside the popup
            // counts, while those of the screen behind it do not.
            for (engine::Node* n = label; n; n = n->getParent()) onPopup |= n == popup;
            // Hidden and empty labels draw nothing and may lie anywhere, so they are left out.
            if (onPopup && label->isVisible() && !label->getString().empty()) labels.push_back(label);
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(inside(textBox(labels[i]), panel)) << labels[i]->getString();
            // Starts after i to compare each pair once and no label with itself; three labels make
            // three pairs.
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(overlap(textBox(labels[i]), textBox(labels[j])))
                    << labels[i]->getString() << " / " << labels[j]->getString();
        }
    }
    fs::path outDir;
};

TEST_P(SocialPicturesTest, FriendsScreenBothTabs) {
    app->director()->runWithScene(FriendScene::createScene());
    app->step();
    auto* scene = app->findByType<FriendScene>();
    // Waits for all four friends, the ban list and every row's flag. The flag comes with the row's
    // data, so the tagline, score and country code are final once it is there.
    ASSERT_TRUE(pumpUntil([&] {
        auto rows = app->findAllByType<FriendCell>();
        if (rows.size() != 4 || !scene->getTaglineBanList()) return false;
        for (FriendCell* row : rows)
            if (!row->getFlag()) return false;
        return true;
    }));
    const engine::Size size = app->visibleSize();
    const Rect screen(0, 0, size.width, size.height);
    for (FriendCell* row : app->findAllByType<FriendCell>()) {
        // Labels are measured with textBox and other nodes with worldBox; both give world
        // coordinates, so they can be compared directly.
        const Rect name = textBox(row->getNameLabel()), score = textBox(row->lblScore);
        const Rect tagline = textBox(row->lblTagline), code = textBox(row->getCountryLabel());
        const Rect flag = worldBox(row->getFlag());
        EXPECT_FALSE(overlap(name, score)) << row->szName;
        EXPECT_FALSE(overlap(tagline, flag)) << row->szName;
        EXPECT_FALSE(overlap(tagline, code)) << row->szName;
        EXPECT_TRUE(inside(worldBox(row), worldBox(scene->getFriendList()))) << row->szName;
        EXPECT_TRUE(inside(name, screen)) << row->szName;
    }
    picture("friends");
    scene->tabView->goToSpecialPage(1);
    // Lets the second tab come to rest before its rows are measured and drawn.
    app->step(60);
    for (TaglineBanCell* row : app->findAllByType<TaglineBanCell>())
        EXPECT_TRUE(inside(textBox(row->getNameLabel()), worldBox(row))) << row->szName;
    picture("taglinebans");
}

TEST_P(SocialPicturesTest, EveryPopupWithALongName) {
    const std::string longName = kLongNames[0];
    const std::string wideName = kLongNames[2];
    struct Shot {
        // Becomes the middle part of the picture's file name, so it must differ between shots or
        // one would overwrite another.
        const char* what;
        // Creates the popup on the given node and returns it as the common base, which is all the
        // loop below needs.
        std::function<PopupBase*(engine::Node*)> open;
    } shots[] = {
        {"addfriend",
         [&](engine::Node* layer) {
             AddFriendPopup* p = AddFriendPopup::createWithLayer(layer);
             // Fills the field directly, without a keyboard, to see the widest text it may have to
             // hold.
             p->getTextField()->setString("WWWWWWWWWWWWWWWWWWWWWWWW");
             return p;
         }},
        {"removefriend",
         [&](engine::Node* layer) { return RemovePopup::createWithLayer(layer, wideName, false); }},
        {"removeban",
         [&](engine::Node* layer) { return RemovePopup::createWithLayer(layer, longName, true); }},
        {"options",
         [&](engine::Node* layer) { return OptionsPopup::createWithLayer(layer, kLongNames[1], true); }},
        {"reportname",
         [&](engine::Node* layer) { return ReportPopup::createWithLayer(layer, true, longName); }},
        {"reporttagline",
         [&](engine::Node* layer) { return ReportPopup::createWithLayer(layer, false, longName); }},
        {"tagline",
         [&](engine::Node* layer) {
             // Must be set before the popup is created, because the editor takes its first text
             // from the current tagline.
             ME->szTagline = "WWWWWWWWWWWWWWWWWWWW";
             return TaglineEditPopup::createWithLayer(layer);
         }},
    };
    for (const Shot& shot : shots) {
        // Every popup gets a new friends scene behind it. The loop does not wait for that scene's
        // lists, as only the popup is checked.
        app->director()->runWithScene(FriendScene::createScene());
        app->step();
        PopupBase* popup = shot.open(app->findByType<FriendScene>());
        ASSERT_NE(popup, nullptr) << shot.what;
        // Has to come before checkPanel: its steps end the opening bounce, during which the panel
        // and its labels are not yet in place.
        picture(shot.what);
        checkPanel(popup);
        // Only some popups have a text field, so this check depends on one being found. The typed
        // text must fit on the panel as the labels do.
        if (auto* field = app->findByType<engine::TextField>()) {
            EXPECT_TRUE(inside(textBox(field->getLabel()), worldBox(popup->getPanel()))) << shot.what;
        }
        // Drops this popup and its scene, or the next round's searches by type could find the old
        // ones.
        open(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
    }
}

// The last argument names each variant after its size, such as 640x1136. GoogleTest allows only
// letters, digits and underscores there, hence the "x" between the numbers.
INSTANTIATE_TEST_SUITE_P(BothSizes, SocialPicturesTest,
                         ::testing::Values(std::pair{640, 1136}, std::pair{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
