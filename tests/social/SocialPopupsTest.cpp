// The social popups against the real server: adding a friend by name (empty, unknown, escaped,
// the longest and multi-byte names), the player options on the result scene (add, remove, hide
// a tagline, the report popups and the popup count), reports reaching the server, and the
// tagline editor (the server's version shown, a refusal, a lost connection).
#include <gtest/gtest.h>

#include "SocialFixture.h"
#include "app/GameData.h"
#include "app/TextRules.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Utf8.h"
#include "popups/social/AddFriendPopup.h"
#include "popups/social/OptionsPopup.h"
#include "popups/social/ReportPopup.h"
#include "popups/social/TaglineEditPopup.h"
#include "scenes/FriendScene.h"
#include "scenes/MainScene.h"
#include "scenes/ResultScene.h"
#include "scenes/SocialScreens.h"
#include "ui/ActivityIndicator.h"

namespace {

// Drives the social popups as a player would: open one, type or choose, press a button by its tag,
// then step the app until the popup closes or an alert shows. The outcome is checked three ways:
// on screen, in the shared player state, and by asking the server directly. ActivityIndicator::me
// shows whether a request is under way and PopupBase::TOTAL_POPUPS how many popups are open. Two
// derived fixtures add a result scene with a selected row and a main scene with the tagline
// editor; the last tests check the text-cutting rules alone.
class SocialPopupsTest : public socialtest::SocialFixture {
protected:
    // Types into the field as a keyboard would, one piece at a time.
    static void type(engine::TextField* field, const std::string& text) {
        // The field must accept the keyboard before text goes in. A failed ASSERT leaves only this
        // helper, so the test itself would carry on with an empty field.
        ASSERT_TRUE(field->openKeyboard());
        field->insertText(text);
    }
    template <class Popup>
    bool waitUntilClosed() {
        // Looks the popup up by type on every step instead of keeping a pointer, which would
        // dangle once it closes. Gives false if it is still open after pumpUntil's five seconds.
        return pumpUntil([&] { return app->findByType<Popup>() == nullptr; });
    }
};

TEST_F(SocialPopupsTest, AddFriendWithAnEmptyFieldAsksForANameAndSendsNothing) {
    engine::Layer* layer = runPlainScene();
    AddFriendPopup* popup = AddFriendPopup::createWithLayer(layer);
    ASSERT_NE(popup->getTextField(), nullptr);
    EXPECT_EQ(popup->getTextField()->getPlaceholder(), "Input name here!");
    // Tag 1 is OK here and in the tagline editor, where 2 cancels; in the options and report
    // popups 2 is OK.
    popup->onClick(nullptr, 1);
    EXPECT_EQ(shownAlert(), "Please input name.");
    // Read straight after the click: no indicator means that no request was started.
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    closeAlerts();
    EXPECT_EQ(app->findByType<AddFriendPopup>(), popup);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 1);
    EXPECT_TRUE(listOf("GetFriends").empty());
}

TEST_F(SocialPopupsTest, AddFriendOnTheFriendsScreenReloadsItAndConfirmsWithTheTypedName) {
    // Spaces and an ampersand must reach the server escaped, or it would look up "Tom ".
    keys["Tom & Jerry"] = signUp("Tom & Jerry", "tj@example.org");
    app->director()->runWithScene(FriendScene::createScene());
    app->step();
    auto* scene = app->findByType<FriendScene>();
    ASSERT_NE(scene, nullptr);
    scene->navigateView->onClick(nullptr, NAV_ADD);
    AddFriendPopup* popup = app->findByType<AddFriendPopup>();
    ASSERT_NE(popup, nullptr);
    type(popup->getTextField(), "Tom & Jerry");
    EXPECT_EQ(popup->getTypedName(), "Tom & Jerry");
    popup->onClick(nullptr, 1);
    // Checked before the app is stepped again, while the request is still on its way.
    EXPECT_NE(ActivityIndicator::me, nullptr);
    ASSERT_TRUE(waitUntilClosed<AddFriendPopup>());
    EXPECT_EQ(shownAlert(), "Tom & Jerry was added as your friend!");
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    // The popup closes before the screen has its new list, so the reload needs a wait of its own.
    EXPECT_TRUE(pumpUntil([&] {
        auto rows = app->findAllByType<FriendCell>();
        return rows.size() == 1 && rows[0]->szName == "Tom & Jerry";
    }));
    EXPECT_EQ(listOf("GetFriends"), std::vector<std::string>{"Tom & Jerry"});
}

TEST_F(SocialPopupsTest, AddFriendShowsTheServersRefusalAndStaysOpen) {
    engine::Layer* layer = runPlainScene();
    // runPlainScene does not set CURRENT_LAYER and open() leaves it null, so the test puts its
    // layer there before it makes the popup.
    CURRENT_LAYER = layer;
    AddFriendPopup* popup = AddFriendPopup::createWithLayer(layer);
    type(popup->getTextField(), "nobody");
    popup->onClick(nullptr, 1);
    // A refusal does not close the popup, so the alert is the thing to wait for.
    ASSERT_TRUE(pumpUntil([&] { return !shownAlert().empty(); }));
    EXPECT_EQ(shownAlert(), "There is no player named nobody.");
    EXPECT_EQ(app->findByType<AddFriendPopup>(), popup);
    EXPECT_EQ(ActivityIndicator::me, nullptr);
}

TEST_F(SocialPopupsTest, TheNameFieldTakesEveryNameTheServerAccepts) {
    // 24 characters, ASCII and multi-byte (Greek two bytes, CJK three, an emoji four).
    const std::string names[] = {
        "abcdefghijklmnopqrstuvwx", "Αλέξανδρος Παπαδόπουλος1",
        "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E gem crushers 2026 \xF0\x9F\x92\x8E"};
    engine::Layer* layer = runPlainScene();
    CURRENT_LAYER = layer;
    int n = 0;
    for (const std::string& name : names) {
        // Counts characters, not bytes: the third name is 4 CJK characters, 19 ASCII ones and an
        // emoji, which makes 24 characters in 12 + 19 + 4 = 35 bytes.
        ASSERT_EQ(engine::utf8::length(name), NAME_MAX_CHARS) << name;
        keys[name] = signUp(name, "n" + std::to_string(++n) + "@example.org");
        ASSERT_FALSE(keys[name].empty()) << name;
        AddFriendPopup* popup = AddFriendPopup::createWithLayer(layer);
        type(popup->getTextField(), name);
        // The field is full, so the insertion is refused as a whole and the text must stay as it
        // was.
        EXPECT_FALSE(popup->getTextField()->insertText("z")) << "a 25th character";
        EXPECT_EQ(popup->getTextField()->getString(), name);
        popup->onClick(nullptr, 1);
        ASSERT_TRUE(waitUntilClosed<AddFriendPopup>()) << name;
        EXPECT_EQ(shownAlert(), name + " was added as your friend!");
        // Closes this name's alert so that the next round does not read it as its own.
        closeAlerts();
    }
    EXPECT_EQ(listOf("GetFriends").size(), 3u);
}

TEST_F(SocialPopupsTest, ANameFindsItsPlayerHoweverItsAccentsWereTyped) {
    // Registered with a combining diaeresis, typed with the composed letter (and the other way).
    keys["zoe"] = signUp("Zoe\xcc\x88 Adams", "zoe@example.org");
    keys["rene"] = signUp("Ren\xc3\xa9", "rene@example.org");
    engine::Layer* layer = runPlainScene();
    CURRENT_LAYER = layer;
    // The opposite form of each registered name: the composed letter for the one signed up with a
    // separate accent, and the separate accent for the other.
    for (const char* typed : {"Zo\xc3\xab Adams", "Rene\xcc\x81"}) {
        AddFriendPopup* popup = AddFriendPopup::createWithLayer(layer);
        type(popup->getTextField(), typed);
        popup->onClick(nullptr, 1);
        ASSERT_TRUE(waitUntilClosed<AddFriendPopup>()) << typed << ": " << shownAlert();
        closeAlerts();
    }
    // Both names come back in composed form, whichever way they were registered. The order is not
    // that of adding, as Zoë was added first.
    EXPECT_EQ(listOf("GetFriends"), (std::vector<std::string>{"Ren\xc3\xa9", "Zo\xc3\xab Adams"}));
}

class OptionsOnResultTest : public SocialPopupsTest {
protected:
    // Builds the leaderboard from two hand-made users instead of a played game, then clicks
    // Alexandrina's row, because the options popup works on the selected row. The player exists on
    // the server too, so the popup's requests find a real name and tagline.
    void SetUp() override {
        SocialPopupsTest::SetUp();
        keys["Alexandrina"] = signUp("Alexandrina", "alex@example.org");
        ASSERT_TRUE(
            lxtest::parse(lxtest::post(port, "/SetTagline?v=17&k=" + keys["Alexandrina"] + "&m=hello", ""))
                .ok());
        app->director()->runWithScene(ResultScene::createScene());
        app->step();
        result = app->findByType<ResultScene>();
        ASSERT_NE(result, nullptr);
        User me, alex;
        me.szName = "me";
        alex.szName = "Alexandrina";
        alex.szTagline = "hello";
        result->createLeaderboard({alex, me});
        for (LeaderboardCell* cell : result->vCells)
            if (cell->szName == "Alexandrina") row = cell;
        ASSERT_NE(row, nullptr);
        row->onClick(nullptr);
    }
    // Goes through the navigation bar as a player does; gives null when no popup came up.
    OptionsPopup* openOptions() {
        result->navigateView->onClick(nullptr, NAV_OPTIONS);
        return app->findByType<OptionsPopup>();
    }
    ResultScene* result = nullptr;
    // Belongs to the result scene and is valid only while its leaderboard is not rebuilt. The
    // fixture's standing clock keeps the scene from doing that during a test.
    LeaderboardCell* row = nullptr;
};

TEST_F(OptionsOnResultTest, AddThenRemoveTheFriendAndHideTheTaglineReachTheServerAndTheRow) {
    OptionsPopup* popup = openOptions();
    ASSERT_NE(popup, nullptr);
    // Alexandrina has 11 characters, so the label shows the first seven and three dots.
    EXPECT_EQ(popup->getOptionLabel(0)->getString(), "Add Alexand... to Friends");
    EXPECT_EQ(popup->getOption(), 0);
    popup->onClick(nullptr, 2);
    ASSERT_TRUE(waitUntilClosed<OptionsPopup>());
    // The row is updated along with the server, and the next popup takes its wording from it:
    // "Add" before, "Remove" after.
    EXPECT_TRUE(row->bFriend);
    EXPECT_EQ(listOf("GetFriends"), std::vector<std::string>{"Alexandrina"});

    popup = openOptions();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getOptionLabel(0)->getString(), "Remove Alexand... to Friends");
    popup->onClick(nullptr, 2);
    ASSERT_TRUE(waitUntilClosed<OptionsPopup>());
    EXPECT_FALSE(row->bFriend);
    EXPECT_TRUE(listOf("GetFriends").empty());

    popup = openOptions();
    // Tags 3 to 6 are the four choices, so tag 4 marks choice 1, hiding the tagline.
    popup->onClick(popup->getToggle(1), 4);
    EXPECT_EQ(popup->getOption(), 1);
    popup->onClick(nullptr, 2);
    ASSERT_TRUE(waitUntilClosed<OptionsPopup>());
    EXPECT_FALSE(row->lblTagline->isVisible());
    EXPECT_EQ(listOf("GetTaglineBans"), std::vector<std::string>{"Alexandrina"});
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
}

TEST_F(OptionsOnResultTest, ARefusalLeavesThePopupOpenWithoutAMessage) {
    // Done behind the screen's back after the row was built, so the row still shows the tagline
    // and the popup still offers to hide it.
    ASSERT_TRUE(call("AddTaglineBanByName", "me", param("f", "Alexandrina")).ok());
    OptionsPopup* popup = openOptions();
    popup->onClick(nullptr, 4);  // hide the tagline: already hidden, the server refuses
    popup->onClick(nullptr, 2);
    pumpUntil([&] { return ActivityIndicator::me == nullptr; });
    // Nothing should happen after the refusal, so the test allows 200 ms more in which a late
    // alert or a closing popup would be noticed.
    pumpFor(200);
    EXPECT_EQ(app->findByType<OptionsPopup>(), popup);
    EXPECT_EQ(shownAlert(), "");
    EXPECT_TRUE(row->lblTagline->isVisible());
}

TEST_F(OptionsOnResultTest, OnlyTheMarkedChoiceIsOnAndAReportChoiceOpensTheReportPopup) {
    OptionsPopup* popup = openOptions();
    // Ends on 2, the name report, because the OK press below acts on the last choice marked.
    for (int choice : {3, 0, 2}) {
        // The tag is the choice plus 3: choice 3 sends 6, 0 sends 3 and 2 sends 5. A toggle at
        // index 0 is on and at 1 is off, so exactly one may read 0.
        popup->onClick(popup->getToggle(choice), choice + 3);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(popup->getToggle(i)->getSelectedIndex(), i == choice ? 0u : 1u) << choice << " " << i;
    }
    popup->onClick(nullptr, 2);
    // One step is enough here: a report choice swaps the popups without asking the server first.
    app->step();
    EXPECT_EQ(app->findByType<OptionsPopup>(), nullptr);
    ReportPopup* report = app->findByType<ReportPopup>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isNameReport());
    EXPECT_EQ(report->getName(), "Alexandrina");
    // The options popup has to be taken off the count when the report popup is put on it, or this
    // would be 2.
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 1);

    report->onClick(nullptr, 2);
    ASSERT_TRUE(waitUntilClosed<ReportPopup>());
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
    // It reached the server: the same report again is refused as a repeat.
    lxtest::Json again = call("ReportPlayer", "me", param("name", "Alexandrina") + "&bad=name");
    EXPECT_EQ(again.doc["msg"].GetString(), std::string("You have already reported this."));
}

TEST_F(SocialPopupsTest, AReportAnsweredWithARefusalClosesAndNoAnswerLeavesItOpen) {
    keys["ann"] = signUp("ann", "ann@example.org");
    // Files the same report beforehand, so that the popup's own one is answered with a refusal.
    ASSERT_TRUE(call("ReportPlayer", "me", param("name", "ann") + "&bad=tagline").ok());
    engine::Layer* layer = runPlainScene();
    ReportPopup* popup = ReportPopup::createWithLayer(layer, false, "ann");
    popup->onClick(nullptr, 2);  // already reported: a JSON refusal
    ASSERT_TRUE(waitUntilClosed<ReportPopup>());

    // Replaces the address in the shared table for the rest of this test; the fixture's TearDown
    // clears the table.
    g_mApi["ReportPlayer"] = {"http://127.0.0.1:1/ReportPlayer"};  // nothing listens there
    popup = ReportPopup::createWithLayer(layer, true, "ann");
    popup->onClick(nullptr, 2);
    // The popup does not close without an answer, so the end of the request is read from the
    // indicator.
    ASSERT_TRUE(pumpUntil([&] { return ActivityIndicator::me == nullptr; }));
    EXPECT_EQ(app->findByType<ReportPopup>(), popup);
}

class TaglineEditTest : public SocialPopupsTest {
protected:
    // Opened as the main scene's tagline area does.
    TaglineEditPopup* openEditor() {
        // A hook that installSocialScreens sets in SetUp; without that call it would be empty.
        MainScene::openTaglineEditor(screen);
        return app->findByType<TaglineEditPopup>();
    }
    // Gives "" as well when the main scene has no tagline label yet.
    std::string shownTagline() const { return screen->lblTagline ? screen->lblTagline->getString() : ""; }
    // The order matters: the user data is loaded if it is not there yet and the hooks are
    // installed before the main scene is created, and the scene has to be running before it can be
    // found.
    void SetUp() override {
        SocialPopupsTest::SetUp();
        if (LEVELINFO.empty()) loadUserData();
        installSocialScreens();
        app->director()->runWithScene(MainScene::createScene());
        app->step();
        screen = app->findByType<MainScene>();
        ASSERT_NE(screen, nullptr);
    }
    // These static members outlive the scene and would carry its address and the hooks into the
    // next test. They are cleared before the base TearDown destroys the app.
    void TearDown() override {
        TaglineEditPopup::mainScene = nullptr;
        MainScene::openTaglineEditor = nullptr;
        MainScene::createFriendScene = nullptr;
        MainScene::createStatisticScene = nullptr;
        SocialPopupsTest::TearDown();
    }
    MainScene* screen = nullptr;
};

TEST_F(TaglineEditTest, ShowsTheCurrentTaglineOrThePlaceholder) {
    ME->szTagline = "";
    TaglineEditPopup* popup = openEditor();
    EXPECT_EQ(popup->getTextField()->getString(), "");
    EXPECT_TRUE(popup->getTextField()->isShowingPlaceholder());
    EXPECT_EQ(popup->getTextField()->getPlaceholder(), "Set Your Tagline");
    // Tag 2 cancels, and closing must also let go of the main scene that the editor was opened
    // for.
    popup->onClick(nullptr, 2);
    EXPECT_EQ(TaglineEditPopup::mainScene, nullptr);

    ME->szTagline = "crushing it";
    popup = openEditor();
    EXPECT_EQ(popup->getTextField()->getString(), "crushing it");
    EXPECT_FALSE(popup->getTextField()->insertText("123456789"));  // a 21st character
}

TEST_F(TaglineEditTest, TheSavedTaglineIsTheServersVersion) {
    ME->szTagline = "";
    TaglineEditPopup* popup = openEditor();
    // The server trims the spaces; quotes and the ampersand arrive as typed.
    type(popup->getTextField(), "  \"A&B\" ok  ");
    popup->onClick(nullptr, 1);
    EXPECT_NE(ActivityIndicator::me, nullptr);
    ASSERT_TRUE(waitUntilClosed<TaglineEditPopup>());
    // Typed with two spaces at each end and stored without them, so the player's tagline is taken
    // from the reply and not from the text field.
    EXPECT_EQ(ME->szTagline, "\"A&B\" ok");
    EXPECT_EQ(shownTagline(), "\"A&B\" ok");
    EXPECT_EQ(shownAlert(), "Setting of Tagline was successful!");
    EXPECT_EQ(TaglineEditPopup::mainScene, nullptr);
    // Asks the server again, since the label and ME would look right even if nothing had been
    // stored.
    lxtest::Json stored = lxtest::parse(lxtest::get(port, "/CheckUser?v=17&k=" + keys["me"]));
    EXPECT_EQ(stored.str("tl"), "\"A&B\" ok");
}

TEST_F(TaglineEditTest, AfterARefusalOkSendsNothingUntilTheEditorIsOpenedAgain) {
    ME->szTagline = "old";
    // Both copies of the key are replaced, as the fixture sets both, so no request can still go
    // out with the valid one.
    g_szClientKey = ME->szClientKey = std::string(64, 'f');  // a key the server does not know
    TaglineEditPopup* popup = openEditor();
    popup->onClick(nullptr, 1);
    ASSERT_TRUE(pumpUntil([&] { return !shownAlert().empty(); }));
    EXPECT_EQ(shownAlert(), "Setting of Tagline was failed!");
    EXPECT_EQ(ME->szTagline, "old");
    EXPECT_EQ(ME->szTagline, "old");
    closeAlerts();
    EXPECT_EQ(app->findByType<TaglineEditPopup>(), popup);
    // A second OK in the same editor after the refusal. The missing indicator shows that it is
    // ignored, and only cancelling and opening a new editor makes it work again.
    popup->onClick(nullptr, 1);
    EXPECT_EQ(ActivityIndicator::me, nullptr);  // nothing sent
    popup->onClick(nullptr, 2);

    g_szClientKey = ME->szClientKey = keys["me"];
    popup = openEditor();
    // Nothing is typed: the new editor starts with "old" from ME, and that text is sent and
    // accepted.
    popup->onClick(nullptr, 1);
    ASSERT_TRUE(waitUntilClosed<TaglineEditPopup>());
    EXPECT_EQ(ME->szTagline, "old");
    EXPECT_EQ(shownAlert(), "Setting of Tagline was successful!");
}

TEST_F(TaglineEditTest, ALostConnectionLeavesTheEditorReadyToSendAgain) {
    ME->szTagline = "";
    // A copy, because the next line overwrites the entry and the test puts it back later.
    const auto real = g_mApi["SetTagline"];
    g_mApi["SetTagline"] = {"http://127.0.0.1:1/SetTagline"};
    TaglineEditPopup* popup = openEditor();
    type(popup->getTextField(), "second try");
    popup->onClick(nullptr, 1);
    ASSERT_TRUE(pumpUntil([&] { return ActivityIndicator::me == nullptr; }));
    EXPECT_EQ(app->findByType<TaglineEditPopup>(), popup);
    // Still set, unlike after a cancel or a success, because this editor is to be used again.
    EXPECT_EQ(TaglineEditPopup::mainScene, screen);
    g_mApi["SetTagline"] = real;
    // The same popup sends its text again without being reopened, which separates a lost
    // connection from a refusal.
    popup->onClick(nullptr, 1);
    ASSERT_TRUE(waitUntilClosed<TaglineEditPopup>());
    EXPECT_EQ(ME->szTagline, "second try");
}

TEST(ShortNameTest, LongNamesAreCutToSevenCharactersWithoutSplittingOne) {
    // Up to ten characters stay whole; from eleven on the first seven are kept and three dots
    // added, so the result is again ten long. Characters are counted, not bytes, as the Danish and
    // Japanese names show.
    const std::pair<std::string, std::string> cases[] = {
        {"Alexandra", "Alexandra"},
        {"Alexandrina", "Alexand..."},
        {"0123456789", "0123456789"},
        {"Ærøskøbing Å", "Ærøskøb..."},
        {"山田太郎山田太郎山田太郎", "山田太郎山田太..."},
        {"", ""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(shortName(name), shown) << name;
}

TEST(ShownTextTest, ServerTextIsCutAfterItsLastCharacterWithoutSplittingOne) {
    // The limit is 24 characters: 24 pass unchanged and a 25th brings the cut. Tabs and line
    // breaks become spaces and invalid bytes are dropped. In the "twenty-three" case the words
    // take 22 characters and the space and the break fill places 23 and 24; both are removed
    // before the dots. Text that is not cut keeps its last space, as in "tab and break ".
    const std::pair<std::string, std::string> cases[] = {
        {"Zo\xc3\xab", "Zo\xc3\xab"},
        {"Zoe\xcc\x88", "Zo\xc3\xab"},  // an accent typed apart counts with its letter
        {"0123456789abcdefghijklmn", "0123456789abcdefghijklmn"},
        {"0123456789abcdefghijklmno", "0123456789abcdefghijklmn..."},
        {"山田太郎山田太郎山田太郎山田太郎山田太郎山田太郎山田",
         "山田太郎山田太郎山田太郎山田太郎山田太郎山田太郎..."},
        {"tab\tand\nbreak\r", "tab and break "},
        {"bad \xff\xc3 bytes", "bad  bytes"},
        {std::string(3000, '['), std::string(24, '[') + "..."},
        {"a name of twenty-three \nwith a break", "a name of twenty-three..."},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(shownName(text), shown) << text;
    // Taglines have a longer limit: these 48 characters stay whole, while 1000 letters are cut to
    // 60 and the dots.
    EXPECT_EQ(shownTagline("Crushing gems since breakfast, every two minutes"),
              "Crushing gems since breakfast, every two minutes");
    EXPECT_EQ(shownTagline(std::string(1000, 'g')), std::string(60, 'g') + "...");
}

}  // namespace
