// FriendScene: the two tab pages, their lists and the bar's add and remove rules.
#include "scenes/FriendScene.h"

#include "app/GameState.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/social/AddFriendPopup.h"
#include "popups/social/RemovePopup.h"
#include "ui/AlertView.h"
#include "ui/FriendCell.h"
#include "ui/NavigateView.h"
#include "ui/TaglineBanCell.h"
#include "ui/WidgetFactory.h"

namespace {

// Shows the friends and the tagline bans as two scrolling lists on tab pages, each filled from a
// server reply. The first entry on stage requests the friends; their reply builds that list and
// then requests the bans, so the two loads run one after the other. A reload empties its page at
// once and the reply fills it again, which leaves the list pointer null in between and after an
// empty or failed reply. Removal works on the selected cell that the row classes keep in static
// members, with the current tab choosing which one.
engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

// The list's frame: 584 design pixels wide, 29 from the left and 64 from the bottom, its top
// just below the tab strip (which ends 249 pixels from the top of the screen and would cover
// the first row's top edge at a height of 840).
constexpr float kListLeft = 29;
constexpr float kListBottom = 64;
constexpr float kListWidth = 584;
// With the bottom at 64 this puts the top edge at 884 design pixels; raising either value moves
// the list toward the tab strip.
constexpr float kListHeight = 820;
// Rows are 640 pixels wide and the list 584: shown a little smaller and centred, so that nothing
// of them is cut off by the list's edges.
constexpr float kRowWidth = 576;

}  // namespace

engine::Scene* FriendScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    // When the layer cannot be created the caller still gets a scene, an empty one.
    if (FriendScene* layer = create()) scene->addChild(layer);
    return scene;
}

FriendScene* FriendScene::create() {
    return engine::makeAutoreleased(new FriendScene(), [](FriendScene* s) { return s->init(); });
}

bool FriendScene::init() {
    if (!engine::Layer::init()) return false;
    setName("FriendScene");
    SCENEID = SCENE_FRIEND;
    CURRENT_LAYER = this;
    const engine::Size size = visibleSize();
    newSprite("Images/Settings/settings_bg", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);

    // The bar's popups belong to this screen.
    NavigateView::openAddFriend = [](engine::Node* parent) { AddFriendPopup::createWithLayer(parent); };
    // The handler is static and can outlive this scene, so it captures nothing and finds the scene
    // through CURRENT_LAYER when pressed. With another layer there, or none, it does nothing.
    NavigateView::removeOnFriends = [](engine::Node* parent) {
        if (auto* scene = dynamic_cast<FriendScene*>(CURRENT_LAYER)) scene->removeSelected(parent);
    };
    navigateView = NavigateView::createWithLayer(this, 2, 1, 0, -1, -1);
    NavigateView::eBack = BACK_MAIN;

    // tabView has to be assigned before the delegate is set: onTabChanged uses it without a null
    // check.
    tabView = TabView::createWithLayer(this);
    tabView->setDelegate(this);
    pageFriends = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    pageTaglineBans = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    // Both pages must be created before this, because resetPage compares its argument with the two
    // members to tell which list pointer to clear.
    resetPage(pageFriends);
    resetPage(pageTaglineBans);
    // The order of the tabs matters: onTabChanged and removeSelected take page 0 to be the
    // friends.
    tabView->addTab("Friends", pageFriends);
    tabView->addTab("Tagline Bans", pageTaglineBans);
    return true;
}

void FriendScene::onEnter() {
    engine::Layer::onEnter();
    // Asked once the screen is on stage: a reply that came before would find it off stage and
    // be dropped.
    if (!bLoadRequested) {
        // Set before the request, so coming back on stage does not load the lists again; later
        // reloads are asked for through updateFriend and updateTaglineBan.
        bLoadRequested = true;
        updateFriend();
    }
    // Touches that nothing on the screen takes stop here.
    listenForTouches(true);
}

void FriendScene::onExit() {
    // Another layer may have registered itself before this one leaves; its pointer must not be
    // wiped.
    if (CURRENT_LAYER == this) CURRENT_LAYER = nullptr;
    engine::Layer::onExit();
}

// Removing the children takes the scroll view off the page, so the matching pointer is cleared
// with it. The background is a child too and has to be made again.
void FriendScene::resetPage(engine::LayerColor* page) {
    page->removeAllChildren();
    if (page == pageFriends) friendList = nullptr;
    if (page == pageTaglineBans) banList = nullptr;
    newSprite("Images/Leaderboards/sprLeaderboardpopup", visibleSize().width / 2, getY(663), page, 0,
              SCALE_STRETCH);
}

// The page is emptied when the request goes out, not when the reply comes. callbackFriend goes on
// to reload the bans, so this call refreshes both lists.
void FriendScene::updateFriend() {
    resetPage(pageFriends);
    HttpTools::requestGet(urlGetFriends(playerClientKey()), this,
                          static_cast<HttpCallback>(&FriendScene::callbackFriend));
}

// Leaves the friends page alone, so a change to the bans can be shown without reloading both.
void FriendScene::updateTaglineBan() {
    resetPage(pageTaglineBans);
    HttpTools::requestGet(urlGetTaglineBans(playerClientKey()), this,
                          static_cast<HttpCallback>(&FriendScene::callbackTaglineBan));
}

void FriendScene::onTabChanged() {
    // The bar's button 0 is on for the friends page and off for the bans.
    if (navigateView) navigateView->setButtonState(0, tabView->getCurrentPage() == 0);
}

// Builds one row per name in a container as high as all rows together and scrolls it so that the
// first name shows at the top. For 10 friends at scale 1 the container is 1300 high and the offset
// 820 - 1300 = -480, which brings its top to 820, the top of the view. With 3 friends the offset
// is 820 - 390 = 430, so a short list also hangs from the top.
engine::ScrollView* FriendScene::buildList(engine::LayerColor* page, const std::vector<std::string>& names,
                                           bool friends) {
    const engine::Size size = visibleSize();
    const float rx = size.width / DESIGN_WIDTH, ry = size.height / DESIGN_HEIGHT;
    // Row heights follow the width scale, as the rows are scaled evenly by it; only the height of
    // the visible window follows ry.
    const float rowHeight = (friends ? FRIEND_ROW_HEIGHT : BAN_ROW_HEIGHT) * rx;
    const int n = static_cast<int>(names.size());
    engine::LayerColor* container = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), kListWidth * rx,
                                                               rowHeight * static_cast<float>(n));
    // 576 / 640 shrinks a row to 0.9 of its size. The row step above is not shrunk with it.
    const float rowScale = rx * kRowWidth / 640.0f;
    for (int i = 0; i < n; ++i) {
        // y grows upward, so the first name gets the highest place: of 3 friends at scale 1, name
        // 0 sits at 260 and name 2 at 0. This is the row's bottom edge, matching the anchor set
        // below.
        const engine::Vec2 at(kListWidth * rx / 2, static_cast<float>(n - 1 - i) * rowHeight);
        engine::Sprite* row =
            friends ? static_cast<engine::Sprite*>(FriendCell::createWithParent(container, names[i], at))
                    : TaglineBanCell::createWithParent(container, names[i], at);
        row->setAnchorPoint(engine::Vec2(0.5f, 0));
        row->setScale(rowScale);
        engine::log(friends ? "Friend :%s Loaded" : "TaglineBan :%s Loaded", names[i].c_str());
    }
    engine::ScrollView* view =
        engine::ScrollView::create(engine::Size(kListWidth * rx, kListHeight * ry), container);
    view->setBounceable(true);
    view->setPosition(kListLeft * rx, kListBottom * ry);
    // The first row at the top.
    view->setContentOffset(engine::Vec2(0, kListHeight * ry - rowHeight * static_cast<float>(n)));
    page->addChild(view, 1);
    engine::log(friends ? "%d friends loaded!" : "%d TaglineBan loaded!", n);
    return view;
}

void FriendScene::callbackFriend(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    // A reply that is not JSON, or is a JSON null, ends the chain here: the bans are not requested
    // either.
    if (doc.HasParseError() || doc.IsNull()) return;
    const rapidjson::Value* list = doc.IsObject() ? jsonArray(doc, "f") : nullptr;
    std::vector<std::string> names = list ? convert(list) : std::vector<std::string>();
    // An error reply or an empty list builds nothing and leaves friendList null, as resetPage set
    // it, but the bans are still loaded.
    if (isOkReply(doc) && !names.empty()) {
        FriendCell::selectedCell = nullptr;
        friendList = buildList(pageFriends, names, true);
    }
    updateTaglineBan();
}

void FriendScene::callbackTaglineBan(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (doc.HasParseError() || doc.IsNull()) return;
    // The bans arrive under the same key "f" as the friends.
    const rapidjson::Value* list = doc.IsObject() ? jsonArray(doc, "f") : nullptr;
    std::vector<std::string> names = list ? convert(list) : std::vector<std::string>();
    if (isOkReply(doc) && !names.empty()) {
        TaglineBanCell::selectedCell = nullptr;
        banList = buildList(pageTaglineBans, names, false);
    }
}

// Selecting one's own row on the friends tab and pressing remove does nothing, without an alert.
// The last argument of RemovePopup tells the lists apart: false for a friend, true for a ban.
void FriendScene::removeSelected(engine::Node* parent) {
    if (tabView->getCurrentPage() == 0) {
        FriendCell* selected = FriendCell::selectedCell;
        if (!selected) {
            AlertView::createWithLayer(this, "Select a friend name first.", 1, false, -1);
        } else if (!(ME && selected->szName == ME->szName)) {
            RemovePopup::createWithLayer(parent, selected->szName, false);
        }
        return;
    }
    TaglineBanCell* selected = TaglineBanCell::selectedCell;
    if (!selected)
        AlertView::createWithLayer(this, "Select a taglineban name first.", 1, false, -1);
    else
        RemovePopup::createWithLayer(parent, selected->szName, true);
}
