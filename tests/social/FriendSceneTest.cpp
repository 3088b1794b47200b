// The friends screen against the real server: both lists as the server keeps them, the rows'
// data, selection, the tab rule for the add button, the remove button's alerts and popup, and
// the reload after a change. The reply shapes the server never sends come from a small HTTP
// server of the test's own.
#include <gtest/gtest.h>

#include "SocialFixture.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "popups/social/AddFriendPopup.h"
#include "popups/social/RemovePopup.h"
#include "scenes/FriendScene.h"
#include "tests/support/TestHttpServer.h"

namespace {

// Opens the friends screen on a signed-up player's data and compares what it shows with what the
// server holds. Tests prepare friends and bans through direct server calls, open the scene, and
// step the app until the rows appear, since the lists and each row's data arrive as separate
// replies. Clicks on rows set a static selection per list, which the remove button reads for the
// tab in front. A derived fixture points the same operations at a local fake server to feed the
// screen unusual replies.
class FriendSceneTest : public socialtest::SocialFixture {
protected:
    // Returns after a single step, when the scene is running but its lists may still be null or
    // empty; tests that need rows pump until they are there.
    FriendScene* openFriends() {
        engine::Scene* scene = FriendScene::createScene();
        app->director()->runWithScene(scene);
        app->step();
        return app->findByType<FriendScene>();
    }
    // Gives the names in the order in which the app finds the cells, so a comparison with a list
    // checks order as well as content.
    template <class Cell>
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (Cell* cell : app->findAllByType<Cell>()) names.push_back(cell->szName);
        return names;
    }
    // Returns null while the row is absent, so it can be polled inside pumpUntil. A reload
    // replaces the cells, so look a row up again after one instead of keeping the pointer.
    FriendCell* friendRow(const std::string& name) {
        for (FriendCell* cell : app->findAllByType<FriendCell>())
            if (cell->szName == name) return cell;
        return nullptr;
    }
    TaglineBanCell* banRow(const std::string& name) {
        for (TaglineBanCell* cell : app->findAllByType<TaglineBanCell>())
            if (cell->szName == name) return cell;
        return nullptr;
    }
    void addFriend(const std::string& name) {
        ASSERT_TRUE(call("AddFriendByName", "me", param("f", name)).ok());
    }
    void banTagline(const std::string& name) {
        ASSERT_TRUE(call("AddTaglineBanByName", "me", param("f", name)).ok());
    }
    // Calls the bar's handler directly with the button's tag, skipping the touch path and the
    // button's visibility.
    void pressBar(FriendScene* scene, int tag) { scene->navigateView->onClick(nullptr, tag); }
};

TEST_F(FriendSceneTest, ShowsBothListsInTheServersOrderWithTheFirstRowAtTheTop) {
    const std::vector<std::string> friends = {"ann", "bob", "Zoë Ångström", "dave", "eve"};
    for (const std::string& name : friends) {
        // The key count grows with each sign-up, which gives every player a different e-mail
        // address.
        keys[name] = signUp(name, "x" + std::to_string(keys.size()) + "@example.org");
        addFriend(name);
    }
    keys["troll"] = signUp("troll", "troll@example.org");
    banTagline("troll");

    FriendScene* scene = openFriends();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SCENEID, SCENE_FRIEND);
    EXPECT_EQ(CURRENT_LAYER, scene);
    ASSERT_TRUE(pumpUntil([&] { return scene->getFriendList() && scene->getTaglineBanList(); }));

    const float rx = 1;  // 640 wide
    engine::ScrollView* list = scene->getFriendList();
    engine::Node* container = list->getContainer();
    EXPECT_FLOAT_EQ(container->getContentSize().height, 650 * rx);
    // An offset of 170 plus the container's 650 makes 820, so a container shorter than the view
    // touches the view's top edge instead of its bottom.
    EXPECT_FLOAT_EQ(list->getContentOffset().y, 820 - 650);  // shown from its first row
    // The expected order is read from the server, not from the order of adding above, which the
    // server need not keep.
    const std::vector<std::string> expected = listOf("GetFriends");
    ASSERT_EQ(expected.size(), 5u);
    for (size_t i = 0; i < expected.size(); ++i) {
        FriendCell* row = friendRow(expected[i]);
        ASSERT_NE(row, nullptr) << expected[i];
        // Positions count upwards from the container's bottom: with five rows of 130 the first
        // sits at 4 * 130 = 520 and the last at 0, filling the 650 checked above.
        EXPECT_FLOAT_EQ(row->getPositionY(), static_cast<float>(4 - i) * 130) << expected[i];
    }
    EXPECT_EQ(rowNames<TaglineBanCell>(), std::vector<std::string>{"troll"});
    EXPECT_EQ(scene->getTaglineBanList()->getContainer()->getContentSize().height, 60);
}

TEST_F(FriendSceneTest, AFriendRowFillsInTaglineScoreAndCountryFromTheServer) {
    keys["ann"] = signUp("ann", "ann@example.org", "DE");
    ASSERT_TRUE(lxtest::parse(lxtest::post(port,
                                           "/SetTagline?v=17&k=" + keys["ann"] +
                                               "&m=" + lxtest::percentEncode("gems before lunch!"),
                                           ""))
                    .ok());
    keys["bo"] = signUp("bo", "bo@example.org");
    addFriend("ann");
    addFriend("bo");

    openFriends();
    // The flags are the sign that each row's own data has come in. Rows are looked up anew on
    // every step because they may not exist yet.
    ASSERT_TRUE(pumpUntil([&] {
        FriendCell* ann = friendRow("ann");
        FriendCell* bo = friendRow("bo");
        return ann && bo && ann->getFlag() && bo->getFlag();
    }));
    FriendCell* ann = friendRow("ann");
    EXPECT_EQ(ann->lblTagline->getString(), "gems before lunch!");
    EXPECT_EQ(ann->getCountryLabel()->getString(), "DE");
    EXPECT_EQ(ann->lblScore->getString(), "0");
    EXPECT_NE(ann->getFlag()->getTexture()->getPath().find("country_de.png"), std::string::npos);
    // No country on the server: the unknown flag.
    FriendCell* bo = friendRow("bo");
    EXPECT_NE(bo->getFlag()->getTexture()->getPath().find("country_unknown"), std::string::npos);

    // Sets the score on the row directly, without the server, to check a value other than the 0 of
    // a new player.
    ann->updateScore(12345);
    EXPECT_EQ(ann->lblScore->getString(), "12345");
}

TEST_F(FriendSceneTest, TapsSelectOneRowPerListAndTheListsDoNotShareTheSelection) {
    for (const char* name : {"ann", "bob"}) {
        keys[name] = signUp(name, std::string(name) + "@example.org");
        addFriend(name);
        banTagline(name);
    }
    openFriends();
    ASSERT_TRUE(pumpUntil([&] { return banRow("bob") && friendRow("bob"); }));
    // A real tap on the row, through the list's scroll view and the screen's own touch claim.
    engine::Node* ann = friendRow("ann");
    // The row's box starts in its own coordinates, from (0, 0) to its size, and is carried through
    // all its parents, including the scrolled container, to give the point to tap.
    const engine::Rect box =
        ann->getNodeToWorldTransform().apply(engine::Rect(engine::Vec2(0, 0), ann->getContentSize()));
    app->tap(engine::Vec2(box.getMidX(), box.getMidY()));
    app->step();
    EXPECT_EQ(FriendCell::selectedCell, friendRow("ann")) << "tapped";
    // Two clicks in a row on the other list: the second must unmark the first ban row, and neither
    // may touch the friend selected by the tap.
    banRow("ann")->onClick(nullptr);
    banRow("bob")->onClick(nullptr);
    EXPECT_EQ(FriendCell::selectedCell, friendRow("ann"));
    EXPECT_TRUE(friendRow("ann")->bSelected);
    EXPECT_EQ(TaglineBanCell::selectedCell, banRow("bob"));
    EXPECT_FALSE(banRow("ann")->bSelected);
    EXPECT_TRUE(banRow("bob")->sprClick->isVisible());
    EXPECT_FALSE(banRow("ann")->sprClick->isVisible());
}

TEST_F(FriendSceneTest, TheAddButtonIsOfferedOnTheFriendsTabOnly) {
    FriendScene* scene = openFriends();
    engine::MenuItem* add = scene->navigateView->getActionButtons().at(0);
    EXPECT_EQ(add->getTag(), NAV_ADD);
    EXPECT_TRUE(add->isVisible());
    scene->tabView->goToSpecialPage(1);
    // Gives the page change time to finish before the button's visibility is read; the same wait
    // follows each tab change in these tests.
    app->step(60);
    EXPECT_FALSE(add->isVisible());
    scene->tabView->goToSpecialPage(0);
    app->step(60);
    EXPECT_TRUE(add->isVisible());
}

TEST_F(FriendSceneTest, RemoveAsksForASelectionOnEachTab) {
    FriendScene* scene = openFriends();
    // Nothing is selected here: the player has no friends and open() cleared the static
    // selections.
    pressBar(scene, NAV_REMOVE);
    EXPECT_EQ(shownAlert(), "Select a friend name first.");
    closeAlerts();
    scene->tabView->goToSpecialPage(1);
    app->step(60);
    pressBar(scene, NAV_REMOVE);
    EXPECT_EQ(shownAlert(), "Select a taglineban name first.");
    closeAlerts();
    EXPECT_EQ(app->findByType<RemovePopup>(), nullptr);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
}

TEST_F(FriendSceneTest, RemovingAFriendReloadsTheFriendsList) {
    for (const char* name : {"ann", "bob"}) {
        keys[name] = signUp(name, std::string(name) + "@example.org");
        addFriend(name);
    }
    FriendScene* scene = openFriends();
    ASSERT_TRUE(pumpUntil([&] { return friendRow("bob") != nullptr; }));
    friendRow("bob")->onClick(nullptr);
    pressBar(scene, NAV_REMOVE);
    RemovePopup* popup = app->findByType<RemovePopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isFriendMode());
    EXPECT_EQ(popup->getQuestionLabel()->getString(), "Do you want to remove Friend");
    EXPECT_EQ(popup->getNameLabel()->getString(), "bob?");
    // Tag 1 is the popup's confirming button.
    popup->onClick(nullptr, 1);
    // Waiting for ann as well as for bob's absence matters: while the list is being rebuilt both
    // rows may be gone, and bob's absence alone would end the wait too early.
    ASSERT_TRUE(
        pumpUntil([&] { return !app->findByType<RemovePopup>() && friendRow("ann") && !friendRow("bob"); }));
    EXPECT_EQ(listOf("GetFriends"), std::vector<std::string>{"ann"});
    // The selected cell went away with the old list, so a selection left in place would point at a
    // destroyed row.
    EXPECT_EQ(FriendCell::selectedCell, nullptr);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
}

TEST_F(FriendSceneTest, LiftingABanReloadsTheBanListAndLeavesTheFriendsListAlone) {
    keys["ann"] = signUp("ann", "ann@example.org");
    addFriend("ann");
    banTagline("ann");
    FriendScene* scene = openFriends();
    ASSERT_TRUE(pumpUntil([&] { return friendRow("ann") && banRow("ann"); }));
    // Kept only to compare addresses at the end: a rebuilt list would be a different object.
    engine::ScrollView* friends = scene->getFriendList();
    // A friend stays selected while the ban tab is in front, so the popup's mode below proves that
    // the button goes by the tab and not by whichever selection exists.
    friendRow("ann")->onClick(nullptr);
    scene->tabView->goToSpecialPage(1);
    app->step(60);
    banRow("ann")->onClick(nullptr);
    pressBar(scene, NAV_REMOVE);
    RemovePopup* popup = app->findByType<RemovePopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isFriendMode());
    EXPECT_EQ(popup->getQuestionLabel()->getString(), "Allow taglines from");
    popup->onClick(nullptr, 1);
    ASSERT_TRUE(pumpUntil([&] { return !app->findByType<RemovePopup>() && !banRow("ann"); }));
    EXPECT_TRUE(listOf("GetTaglineBans").empty());
    // The friends list was not rebuilt: same list, same selection.
    EXPECT_EQ(scene->getFriendList(), friends);
    EXPECT_EQ(FriendCell::selectedCell, friendRow("ann"));
}

TEST_F(FriendSceneTest, ARefusedRemovalShowsRemoveFailedOverThePopup) {
    keys["ann"] = signUp("ann", "ann@example.org");
    addFriend("ann");
    FriendScene* scene = openFriends();
    ASSERT_TRUE(pumpUntil([&] { return friendRow("ann") != nullptr; }));
    friendRow("ann")->onClick(nullptr);
    pressBar(scene, NAV_REMOVE);
    RemovePopup* popup = app->findByType<RemovePopup>();
    ASSERT_NE(popup, nullptr);
    // Removed meanwhile on another device: the server refuses.
    ASSERT_TRUE(call("RemoveFriend", "me", param("f", "ann")).ok());
    // The popup still offers ann although the server has just dropped her, so this second removal
    // is the one refused.
    popup->onClick(nullptr, 1);
    ASSERT_TRUE(pumpUntil([&] { return !shownAlert().empty(); }));
    EXPECT_EQ(shownAlert(), "Remove Failed!");
    AlertView* alert = app->findByType<AlertView>();
    EXPECT_EQ(alert->getParent(), popup);
    closeAlerts();
    // The refusal closes only the alert. The popup stays and is the one still counted, so the
    // player can cancel or try again.
    EXPECT_EQ(app->findByType<RemovePopup>(), popup);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 1);
}

TEST_F(FriendSceneTest, TheRemoveButtonDoesNothingForTheOwnName) {
    FriendScene* scene = openFriends();
    // The server's list would not hold the player's own name, so the row is made by hand. It
    // becomes the selection like any other, which is why no "select first" alert may appear
    // either.
    FriendCell* own = FriendCell::createWithParent(scene, "me", engine::Vec2(320, 500));
    own->onClick(nullptr);
    pressBar(scene, NAV_REMOVE);
    EXPECT_EQ(app->findByType<RemovePopup>(), nullptr);
    EXPECT_EQ(shownAlert(), "");
}

// Reply shapes the server does not send: the rules for what the screen makes of them.
class FriendReplyTest : public FriendSceneTest {
protected:
    // The base SetUp fills the operation table from the real server, so the four entries must be
    // replaced after it. open() leaves the table alone, so they last through the reopening between
    // cases.
    void SetUp() override {
        FriendSceneTest::SetUp();
        ASSERT_TRUE(fake.start());
        g_mApi["GetFriends"] = {fake.url("/GetFriends")};
        g_mApi["GetTaglineBans"] = {fake.url("/GetTaglineBans")};
        g_mApi["GetFriendData"] = {fake.url("/GetFriendData")};
        g_mApi["GetLeaderboardExtras"] = {fake.url("/GetLeaderboardExtras")};
        fake.reply("/GetTaglineBans", 200, R"({"s":"OK","f":["x"]})");
        // A reply that is not JSON leaves the rows at their starting values, which the score check
        // in the test relies on.
        fake.reply("/GetFriendData", 200, "not json");
        fake.reply("/GetLeaderboardExtras", 200, R"({"s":"OK","url":""})");
    }
    void TearDown() override {
        fake.stop();
        FriendSceneTest::TearDown();
    }
    // Counts since the fake server started, each matching path adding 1. Nothing resets it between
    // cases, so a caller must take a count beforehand and compare.
    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : fake.requests()) n += r.path == path;
        return n;
    }
    testsupport::TestHttpServer fake;
};

TEST_F(FriendReplyTest, AFriendsReplyThatIsJsonLoadsTheBansWhateverItHolds) {
    struct Case {
        const char* reply;
        // Whether the screen goes on to ask for the bans: any JSON reply is enough, even a refusal
        // or an "f" that is not a list.
        bool bansLoaded;
        // Friend rows expected in the end; ["a",7,"b"] gives 2 because only the strings become
        // rows.
        size_t rows;
    } cases[] = {
        {R"({"s":"OK","f":["a",7,"b"]})", true, 2},  // the number is skipped
        {R"({"s":"Refused","msg":"no"})", true, 0}, {R"({"s":"OK","f":[]})", true, 0},
        {R"({"s":"OK","f":"ann"})", true, 0},       {"<html>busy</html>", false, 0},
    };
    for (const Case& c : cases) {
        fake.reply("/GetFriends", 200, c.reply);
        // Baselines for this case, since the counts include the requests of the earlier ones.
        const size_t friendsBefore = requestsTo("/GetFriends");
        const size_t bansBefore = requestsTo("/GetTaglineBans");
        FriendScene* scene = openFriends();
        if (c.bansLoaded) {
            EXPECT_TRUE(pumpUntil([&] { return scene->getTaglineBanList() != nullptr; })) << c.reply;
        } else {
            // Here no list will appear to wait for. The test first makes sure the friends request
            // went out, then allows 300 ms in which a wrongly sent ban request would show up in
            // the count.
            ASSERT_TRUE(pumpUntil([&] { return requestsTo("/GetFriends") > friendsBefore; })) << c.reply;
            pumpFor(300);
            EXPECT_EQ(requestsTo("/GetTaglineBans"), bansBefore) << c.reply;
        }
        // Leaves time for late rows and their data replies, so that a surplus row is counted too.
        pumpFor(100);
        EXPECT_EQ(app->findAllByType<FriendCell>().size(), c.rows) << c.reply;
        // A row whose data reply is not JSON keeps its blank tagline and score 0.
        for (FriendCell* row : app->findAllByType<FriendCell>()) EXPECT_EQ(row->lblScore->getString(), "0");
        // A new app for the next case: the old scene, its rows and its open requests go, or their
        // cells would be counted again.
        open(640, 1136);
    }
}

}  // namespace
