// ResultScene: build, result arithmetic, the schedule tick, the instant leaderboard.
#include "scenes/ResultScene.h"

#include <cstdio>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/LifeManager.h"
#include "app/SecondTick.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/ShopPopup.h"
#include "popups/social/OptionsPopup.h"
#include "scenes/GameScene.h"
#include "scenes/ReplayPoster.h"
#include "scenes/ResultRules.h"
#include "scenes/ScorePoster.h"
#include "ui/AlertView.h"
#include "ui/FittedLabel.h"
#include "ui/LeaderboardCell.h"
#include "ui/NavigateView.h"
#include "ui/StatusView.h"
#include "ui/WidgetFactory.h"

// Builds the result screen of one finished game and then lets the cycle clock drive it. init
// raises the handed-over score, credits and posts it, builds the pages and starts the second tick;
// the order matters, as later steps read what earlier ones set. onSecond then asks for the
// leaderboard, the next board and the next game, with flags that last as long as the scene. The
// leaderboard reply becomes a list of cells, and a follow-up request refreshes the player's
// tagline and league. Posting runs in separate objects, and the score's outcome is polled for the
// notice.
int ResultScene::nScore = 0;
int ResultScene::nGem = 0;
bool ResultScene::bUnsharedBoard = false;

namespace {

engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

const char* const kFont = "Fonts/ROBOTO-BLACK.TTF";
const char* const kNotSent = "Your score could not be sent to the server: this game does not count.";
const char* const kUnshared = "This game was not the shared one (no server): its score was not sent.";

// The global key wins and the one stored with the player is the fallback. Score, replay and user
// check all take the key from here, so they agree on it.
std::string clientKey() { return g_szClientKey.empty() ? ME->szClientKey : g_szClientKey; }

std::string format(const char* pattern, int value) {
    // The pattern must take exactly one int. Text beyond 127 characters is cut by snprintf.
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A label on the result panel: font size floor(N*rx), scaled back by 1/rx.
engine::Label* panelLabel(const std::string& text, int size, float x, float y, engine::Node* panel,
                          const engine::Color3B& color) {
    const double rx = static_cast<double>(visibleSize().width) / DESIGN_WIDTH;
    // In panel units the label keeps its nominal size while its glyphs are made for the screen: at
    // rx 1.5, size 40 becomes font 60, scaled by 0.667 back to 40.
    engine::Label* label = newLabel(text, kFont, static_cast<int>(size * rx), x, y, panel, 1, SCALE_NONE);
    if (!label) return nullptr;
    label->setScale(static_cast<float>(1 / rx));
    label->setColor(color);
    return label;
}

}  // namespace

engine::Scene* ResultScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (ResultScene* layer = create()) scene->addChild(layer);
    return scene;
}

ResultScene* ResultScene::create() {
    return engine::makeAutoreleased(new ResultScene(), [](ResultScene* s) { return s->init(); });
}

bool ResultScene::init() {
    if (!engine::Layer::init()) return false;
    setName("ResultScene");
    SCENEID = SCENE_RESULT;
    CURRENT_LAYER = this;
    const engine::Size size = visibleSize();

    newSprite("Images/Settings/settings_bg", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
    // Below the result panel and the list's frame, clear of both.
    lblStatus = newLabel(" ", kFont, static_cast<int>(25 * getFitScale()), size.width / 2, getY(1005), this,
                         3, SCALE_NONE);
    if (lblStatus) lblStatus->setColor(engine::Color3B(255, 255, 255));
    const int gameScore = nScore;
    // Read before creditAndPost, whose level check may raise the level: the bonus belongs to the
    // level the player had when the game ended.
    nBonus = bonusPercent(ME->nLevel);
    // Overwrites the handed-over score, so it must run once per game; a second run on the same
    // value would add the bonus twice. At level 7 a score of 1000 becomes 1070, which is what gets
    // credited, posted and shown.
    nScore = scoreWithBonus(gameScore, nBonus);
    creditAndPost(gameScore);

    // The bar's options button opens this screen's player options.
    NavigateView::openPlayerOptions = [](engine::Node* parent, const std::string& name, bool notFriend) {
        OptionsPopup::createWithLayer(parent, name, notFriend);
    };
    navigateView = NavigateView::createWithLayer(this, -1, -1, 1, 0, 2);
    NavigateView::eBack = BACK_MAIN;

    tabView = TabView::createWithLayer(this);
    tabView->setDelegate(this);
    pageResult = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    pagePowerUps = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    pageLeaderboard = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    buildResultPage();
    buildPowerUpsPage();
    newSprite("Images/Leaderboards/sprLeaderboardpopup_small", size.width / 2, getY(580), pageLeaderboard, 0,
              SCALE_STRETCH);
    tabView->addTab("Result", pageResult);
    tabView->addTab("PowerUps", pagePowerUps);
    tabView->addTab("Leaderboards", pageLeaderboard);
    // Called by hand once, so that the bar's button matches the opening page before any tab
    // change.
    onTabChanged();

    JNITool::gojava(kBridgeClassPath, "showBanner", "", 0, 2);
    // Started last, because onSecond uses the status label and the tab view without waiting for
    // them to be built.
    SecondTick::start(this, [this](int cycleSecond) { onSecond(cycleSecond); });
    return true;
}

void ResultScene::onExit() {
    // The next scene's layer may already have put itself here while this one was sliding out; its
    // entry must stay.
    if (CURRENT_LAYER == this) CURRENT_LAYER = nullptr;
    engine::Layer::onExit();
}

void ResultScene::creditAndPost(int gameScore) {
    // The credit comes before the early returns, so guests and players of an unshared game keep
    // their experience and gems even though nothing is sent.
    ME->nScore += nScore;
    ME->nGem += nGem;
    const int level = ME->nLevel;
    // Needs the score added above. The level saved before the call shows whether it rose and the
    // sound is due.
    ME->checkForLevelUp();
    if (ME->nLevel > level) playEffect("Sound/levelup.mp3");
    (void)gameScore;
    if (ME->bGuest) return;
    // Leaving here keeps bPosting false and the polling unscheduled, so the text that
    // buildResultPage sets for this case is not replaced.
    if (bUnsharedBoard) {
        engine::log("Result: the game was not dealt from the server's seed; the score is not posted");
        return;
    }
    JNITool::gojava(kBridgeClassPath, "submitScore", "", nScore, 0);
    // Must come before postAfterScore, which waits for the latest score posting. The score sent
    // already contains the bonus, while the replay carries the percentage separately.
    ScorePoster::post(urlPostScore(), bodyPostScore(ME->szName, clientKey(), ME->szCountry, ME->szTagline,
                                                    nScore, nGem, ME->nLeague));
    // The game's inputs follow the score, for the server to play the game again.
    ReplayPoster::postAfterScore(GameScene::lastGameInputs(), nBonus, clientKey());
    // Opens the gate in updateNotice, which closes it again once the posting has arrived or
    // failed.
    bPosting = true;
    // The notice of a score that never arrived shows as soon as the posting gives up, whatever
    // the clock does meanwhile (the last try may fail after the clock's last second has passed).
    schedule([this](float) { updateNotice(); }, "postNotice", 0.1f);
}

void ResultScene::buildResultPage() {
    const engine::Size size = visibleSize();
    // A little below the middle, so the panel's top edge clears the tab header.
    engine::Sprite* panel =
        newSprite("Images/Shop/shop_bg", size.width / 2, getY(612), pageResult, 1, SCALE_FIT);
    // Without the panel the rest of the page is left out, the notice label included, which is why
    // showNotice tests for it.
    if (!panel) return;
    for (float y : {539.0f, 324.0f, 221.0f, 119.0f})
        newSprite("Images/Game/GUI/sprBar", 292, y, panel, 1, SCALE_NONE);
    panelLabel("MY SCORE", 40, 292, 539, panel, engine::Color3B(108, 43, 43));
    panelLabel(format("%d", nScore), 60, 292, 427, panel, engine::Color3B(2, 5, 132));
    showParticle("Images/Particle/result.plist", panel, engine::Vec2(292, 427));
    panelLabel(format("%d%% SCORE BONUS", nBonus), 40, 292, 320, panel, engine::Color3B(50, 115, 247));

    char text[96];
    // A share of the raised score, for display only: 1070 at 7 percent prints +74, while
    // creditAndPost has added the whole 1070 to the player's score.
    std::snprintf(text, sizeof text, "+%d XP (from %d%%)", bonusXp(nScore, nBonus), nBonus);
    engine::Sprite* lucky = newSprite("Images/Game/Gem/lucky_yellow", 70, 218, panel, 1, SCALE_NONE);
    if (lucky) lucky->setAnchorPoint(engine::Vec2(0, 0.5f));
    if (engine::Label* xp = panelLabel(text, 40, 333, 217, panel, engine::Color3B(0, 0, 0))) {
        xp->setAnchorPoint(engine::Vec2(1, 0.5f));
        xp->setPosition(508, 217);
        // A large XP number stops short of the gem.
        const float gemRight = lucky ? 70 + lucky->getContentSize().width : 70;
        // The text ends at x 508 and grows to the left. With an icon 60 wide, gemRight is 130 and
        // the text may fill 508 - 130 - 10 = 368 units.
        fitLabelWidth(xp, 508 - gemRight - 10);
    }
    if (engine::Label* gems =
            panelLabel(format("+%d", nGem), 40, 333, 118, panel, engine::Color3B(0, 0, 0))) {
        gems->setAnchorPoint(engine::Vec2(1, 0.5f));
        gems->setPosition(388, 118);
    }
    if (engine::Sprite* diamond =
            newSprite("Images/Game/GUI/magicBarDiamond", 190, 118, panel, 1, SCALE_NONE)) {
        diamond->setAnchorPoint(engine::Vec2(0, 0.5f));
        diamond->setScale(0.6f);
    }
    // Under the status line, on the dark background: why this game will not count, when it will not.
    lblNotice = newLabel(" ", kFont, static_cast<int>(22 * getFitScale()), size.width / 2, getY(1062),
                         pageResult, 2, SCALE_NONE);
    if (lblNotice) {
        lblNotice->setColor(engine::Color3B(255, 225, 120));
        lblNotice->setDimensions(engine::Size(size.width * 0.86f, 0));
        lblNotice->setHorizontalAlignment(engine::TextHAlignment::Center);
    }
    // Tested apart from the posting, so a guest sees this text as well.
    if (bUnsharedBoard) showNotice(kUnshared);
}

void ResultScene::buildPowerUpsPage() {
    const engine::Size size = visibleSize();
    // The pre-game shop without its frame: the powerups chosen here are the next game's.
    ShopPopup::createWithLayer(pagePowerUps, SHOP_POWERUP, engine::Vec2(size.width / 2, getY(588)), false);
    // The bars sit just below the tab header (which reaches down to design y 250).
    StatusView* gold =
        StatusView::createWithLayer(pagePowerUps, STATUS_GOLD, engine::Vec2(getX(124), getY(320)), true);
    StatusView* gems = StatusView::createWithLayer(pagePowerUps, STATUS_GEM,
                                                   engine::Vec2(size.width - getX(124), getY(320)), true);
    if (gold) gold->updateAmount(ME->nGold);
    // creditAndPost has already run, so this amount includes the gems of the game just played.
    if (gems) gems->updateAmount(ME->nGem);
}

void ResultScene::showNotice(const std::string& text) {
    if (lblNotice) lblNotice->setString(text);
}

// Runs every 0.1 s while a posting is open. A poster that has neither failed nor arrived changes
// nothing and is looked at again on the next run; arrival ends the polling without a text.
void ResultScene::updateNotice() {
    if (!bPosting) return;
    ScorePoster* poster = ScorePoster::latest();
    if (poster && poster->hasFailed()) {
        showNotice(kNotSent);
        bPosting = false;
    } else if (poster && poster->getState() == ScorePoster::State::Arrived) {
        bPosting = false;
    }
    if (!bPosting) unschedule("postNotice");
}

void ResultScene::onTabChanged() {
    // The button state is false on the first page and true on the other pages.
    if (navigateView && tabView) navigateView->setButtonState(2, tabView->getCurrentPage() != 0);
}

// Handles one second of the cycle: up to 130 it counts down to the leaderboard, up to 145 to the
// next game, and from 26 it opens that game. Comparing with >= lets a step still happen when its
// exact second was skipped, and the flags keep it from happening twice. They are not reset, as
// each game gets a new scene.
void ResultScene::onSecond(int s) {
    if (s >= 111 && s <= 130) {
        bResultsWaited = true;
        if (lblStatus) lblStatus->setString(format("Leaderboards available: in %d seconds", 130 - s));
        // A scene that opens at 125 still turns to the power-ups page, and a player who then picks
        // another tab is not pulled back.
        if (s >= POWERUPS_SECOND && !bPowerUpsShown) {
            bPowerUpsShown = true;
            tabView->goToSpecialPage(1);
        }
        // Within this branch only second 130 can pass the test; the branch below catches up when
        // that second was missed.
        if (s >= LEADERBOARD_SECOND && !bLeaderboardRequested) {
            bLeaderboardRequested = true;
            HttpTools::requestGet(urlGetResults(ME->nLeague), this,
                                  static_cast<HttpCallback>(&ResultScene::callbackLeaderboard));
        }
        return;
    }
    if (s >= 131 && s <= 145) {
        bResultsWaited = true;
        if (!bLeaderboardRequested) {  // a late frame skipped 130
            bLeaderboardRequested = true;
            HttpTools::requestGet(urlGetResults(ME->nLeague), this,
                                  static_cast<HttpCallback>(&ResultScene::callbackLeaderboard));
        }
        // The early return leaves the download text standing for this second.
        if (s >= NEXT_BOARD_SECOND && !bBoardRequested) {
            bBoardRequested = true;
            GameBoardManager::getInstance()->downloadGameBoard();
            if (lblStatus) lblStatus->setString("Downloading Game Board!");
            return;
        }
        // Second 140 is left out so that a repeated tick does not cover the download text. The
        // countdown goes on at 141 with 4.
        if (s != NEXT_BOARD_SECOND && lblStatus)
            lblStatus->setString(format("Next game in %d seconds", 145 - s));
        return;
    }
    // 26 .. 110: the next game opens at 26, once this game's results have been waited for.
    if (bResultsWaited && s >= NEXT_GAME_SECOND && s < GAME_END_SECOND) {
        // Ends this layer's scheduled work, the notice polling included, before the slide of 0.5 s
        // begins; a further tick in the range would start the game again.
        unscheduleAllCallbacks();
        startGame();
    }
}

void ResultScene::startGame() {
    HttpTools::cancelAllRequest();
    engine::Director* director = engine::Director::getInstance();
    if (ME->nLife <= 0) {
        engine::Scene* home = NavigateView::createBackScene(BACK_MAIN);
        if (!home) return;
        // The alert hangs on the home scene's first layer, not on this one, because this layer
        // leaves the stage with the slide. A scene without children takes the alert itself.
        engine::Node* homeLayer = home->getChildren().empty() ? home : home->getChildren().front();
        AlertView::createWithLayer(
            homeLayer, "Oops! You are out of lives. Please wait for them to refill or purchase now!", 3,
            false, -1);
        director->replaceScene(engine::TransitionSlideInL::create(0.5f, home));
        return;
    }
    // Reached only with at least one life left, so the count cannot drop below zero here.
    LifeManager::getInstance()->takeLife();
    JNITool::gojava(kBridgeClassPath, "hideBanner", "", 0, 2);
    director->replaceScene(engine::TransitionSlideInR::create(0.5f, GameScene::createScene()));
}

void ResultScene::callbackLeaderboard(std::string reply) {
    engine::log("Instant Leaderboard: %s", reply.c_str());
    rapidjson::Document doc = parseToJson(reply);
    User me;
    me.szName = ME->szName;
    me.nScore = nScore;
    me.nGem = nGem;
    me.szTagline = ME->szTagline;
    // An unreadable or null reply still gives a list with the player alone. A reply that parses
    // but has no "u" array builds no list, and the current tab stays.
    if (doc.HasParseError() || doc.IsNull()) {
        createLeaderboard({me});
    } else if (auto rows = readInstantLeaderboard(doc)) {
        createLeaderboard(withPlayer(*rows, me));
    }
    // Sent whatever became of the list. A guest has no account to look up.
    if (!ME->bGuest)
        HttpTools::requestGet(urlCheckUser(clientKey()), this,
                              static_cast<HttpCallback>(&ResultScene::callbackUser));
}

void ResultScene::callbackUser(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) return;
    if (auto tagline = jsonString(doc, "tl")) ME->szTagline = *tagline;
    // A field missing from the reply leaves the old value in place. The league goes into later
    // score postings and leaderboard requests.
    if (auto league = jsonInt(doc, "rn")) ME->nLeague = *league;
}

void ResultScene::createLeaderboard(const std::vector<User>& entries) {
    // The reply may come after another screen has taken over; then nothing is built and no tab is
    // turned.
    if (SCENEID != SCENE_RESULT) return;
    const engine::Size size = visibleSize();
    const float rx = size.width / DESIGN_WIDTH, ry = size.height / DESIGN_HEIGHT;
    const int n = static_cast<int>(entries.size());
    engine::LayerColor* container =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), 582 * rx, 130 * rx * static_cast<float>(n));
    // Both refer to cells of the previous list, which goes away with its scroll view further down.
    LeaderboardCell::selectedCell = nullptr;
    vCells.clear();
    // Stands only if no entry bears the player's name; callbackLeaderboard passes lists that
    // contain it.
    int mine = n - 1;
    // The rows are 640 pixels wide and the list 582: they are shown a little smaller, centred,
    // so that nothing of them is cut off by the list's edges.
    const float cellScale = rx * 574.0f / 640.0f;
    for (int i = 0; i < n; ++i) {
        const User& e = entries[i];
        // y counts from the bottom, so the best row is placed highest: with three rows and rx 1
        // they sit at 260, 130 and 0. The rank passed is the index plus one.
        LeaderboardCell* cell = LeaderboardCell::createWithParent(
            container, e.szName, e.nScore, i + 1,
            engine::Vec2(291 * rx, static_cast<float>(n - 1 - i) * 130 * rx), e.nGem);
        cell->setAnchorPoint(engine::Vec2(0.5f, 0));
        cell->setScale(cellScale);
        cell->updateTagline(e.szTagline);
        // Should the name occur twice, both rows are marked and the later one decides the scroll
        // position.
        if (e.szName == ME->szName) {
            cell->setMe();
            mine = i;
        }
        vCells.push_back(cell);
        engine::log("Player :%s Loaded", e.szName.c_str());
    }
    if (scrollView) scrollView->removeFromParent();
    scrollView = engine::ScrollView::create(engine::Size(582 * rx, 664 * ry), container);
    scrollView->setBounceable(true);
    scrollView->setPosition(29 * rx, 226 * ry);
    // initialContainerY repeats the row height of 130*rx and the view height of 664*ry used here;
    // a change to either must be made in both places.
    scrollView->setContentOffset(engine::Vec2(0, static_cast<float>(initialContainerY(n, mine, rx, ry))));
    pageLeaderboard->addChild(scrollView, 1);
    engine::log("%d players loaded!", n);
    // Page 2 is the third tab added in init, so the order of the addTab calls matters here and in
    // onSecond.
    tabView->goToSpecialPage(2);
}

// Goes through the whole list without stopping at a match, so rows sharing a name change together.
// Before a leaderboard is built the list is empty and nothing happens.
void ResultScene::addFriendCallback(const std::string& name) {
    for (LeaderboardCell* cell : vCells)
        if (cell->szName == name) cell->setFriend(true);
}

void ResultScene::removeFriendCallback(const std::string& name) {
    for (LeaderboardCell* cell : vCells)
        if (cell->szName == name) cell->setFriend(false);
}

// Touches only the cells on show; the entries they were built from are not kept.
void ResultScene::hideTagline(const std::string& name) {
    for (LeaderboardCell* cell : vCells)
        if (cell->szName == name) cell->visibleTagline(false);
}
