// StartScreens: the table, and the waiting layer that gathers the server's data first.
#include "scenes/StartScreens.h"

#include <algorithm>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "bridge/BridgeCallbacks.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "game/DirectStart.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/settings/GameSettingsPopup.h"
#include "scenes/FriendScene.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/HtmlViewScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "scenes/ResultScene.h"
#include "scenes/SceneFlow.h"
#include "scenes/StatisticScene.h"
#include "scenes/TutorialScene.h"
#include "scenes/menus/MenuScreens.h"
#include "ui/NavigateView.h"
#include "ui/WidgetFactory.h"

namespace {

// Opens a screen by its name from a table whose rows each carry a function that builds and shows
// it. openStartScreen runs that function at once or, for a row that needs the server, shows
// StartScreenLayer first, which asks for the clock offset, then for the configuration, and then
// runs it. The helpers prepare what the screens read from globals and statics, such as the guest,
// the stored player or a score, so they have to run before the scene is created. Every path ends
// in show, which starts the director if no scene is running yet.
void show(engine::Scene* scene) {
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
}

// Searches the direct children only and returns null when the home scene holds no MainScene;
// openHome then shows the home scene without the shop.
MainScene* homeLayer(engine::Scene* scene) {
    for (engine::Node* child : scene->getChildren())
        if (auto* home = dynamic_cast<MainScene*>(child)) return home;
    return nullptr;
}

void openResult() {
    becomeGuest();
    // A game of nothing, as the guest: the page, the countdown and the leaderboard at 130.
    ResultScene::nScore = 0;
    // The result figures are statics of the scene class, so they are set before createScene;
    // otherwise those of an earlier game would remain.
    ResultScene::nGem = 0;
    ResultScene::bUnsharedBoard = false;
    show(ResultScene::createScene());
}

void openHome(bool withShop) {
    becomeGuest();
    // The table is filled by the waiting layer when the server answered properly. If it is empty,
    // the board is left out and the home scene still opens.
    if (!g_mApi.empty()) GameBoardManager::getInstance()->downloadGameBoard();
    engine::Scene* scene = createHomeScene();
    // The search runs only when the shop is wanted; otherwise home is null and startGame is
    // skipped.
    if (MainScene* home = withShop ? homeLayer(scene) : nullptr) home->startGame();
    show(scene);
}

// The player signed in on this device (the stored client key), for the screens that show a
// player's own data; without one they open with what the server answers a stranger.
void useStoredPlayer(const char* screen) {
    // An empty key leaves the globals as they are and only logs; the caller opens its screen
    // either way.
    const std::string key = engine::KeyValueStore::shared().getString("ClientKey", "");
    if (key.empty()) {
        engine::log("--start %s: nobody has signed in on this device; sign in once to see a player's data",
                    screen);
        return;
    }
    // Has to be in place before the screen is shown, because StatisticScene asks for the player's
    // key as it enters the stage.
    g_szClientKey = key;
    ME->szClientKey = key;
    ME->bGuest = false;
}

// The order of the rows is the order of the printed list, and a lookup takes the first row with a
// matching name. The lambdas must not capture anything, since open is a plain function pointer.
// The rows stay in place for the whole run, which lets the waiting layer keep a pointer to one.
const std::vector<StartScreen> kScreens = {
    {"loading", "the loading scene: logo, clock, configuration, then sign-in as at a start", false,
     [](const std::string&) {
         // Start-up has opened it already.
         if (!LoadingScene::shown) show(LoadingScene::createScene());
     }},
    {"login", "the sign-in scene (guest play, the agreement, the sign-in dialog)", true,
     [](const std::string&) { show(GoogleLoginScene::createScene()); }},
    {"main", "the main scene (profile, league, status bars, the schedule), as the guest", true,
     [](const std::string&) { openHome(false); }},
    {"shop", "the pre-game powerup shop over the main scene, as the guest", true,
     [](const std::string&) { openHome(true); }},
    {"result", "the result scene of a game of score 0, as the guest (the leaderboard at 130)", true,
     [](const std::string&) { openResult(); }},
    {"game", "the shared game (its waiting screen until it can be joined)", false,
     [](const std::string& configUrl) { startSharedGameDirectly(configUrl); }},
    {"friends", "the friends and tagline-ban lists of the player signed in on this device", true,
     [](const std::string&) {
         useStoredPlayer("friends");
         show(FriendScene::createScene());
     }},
    {"statistics", "the statistics and score graph of the player signed in on this device", true,
     [](const std::string&) {
         useStoredPlayer("statistics");
         show(StatisticScene::createScene());
     }},
    {"settings", "the game settings popup (effects, lives notification, sign-out) over the home screen", true,
     [](const std::string&) {
         becomeGuest();
         engine::Scene* scene = createHomeScene();
         // The popup needs a parent node: the home scene's first child or, if it has no children,
         // the scene itself.
         engine::Node* layer = scene->getChildren().empty() ? scene : scene->getChildren().front();
         GameSettingsPopup::createWithLayer(layer);
         show(scene);
     }},
    {"menu", "the main settings screen (upgrade, what's new, community, settings, help)", false,
     [](const std::string&) { show(MainSettingScene::createScene()); }},
    {"help", "the help screen and its five topics", false,
     [](const std::string&) { show(HelpScene::createScene()); }},
    {"learn", "the learn-to-play topic", false, [](const std::string&) { show(LearnScene::createScene()); }},
    {"support", "the support topic", false, [](const std::string&) { show(SupportScene::createScene()); }},
    {"feedback", "the feedback topic", false, [](const std::string&) { show(FeedbackScene::createScene()); }},
    {"connect", "the connect topic", false, [](const std::string&) { show(ConnectScene::createScene()); }},
    {"legal", "the legal topic", false, [](const std::string&) { show(LegalScene::createScene()); }},
    {"help-page", "a help page in the viewer (the tips; back to the learn-to-play topic)", false,
     [](const std::string&) {
         // Page and way back are statics of the viewer, so both are set before its scene is
         // created.
         HtmlViewScene::szURL = "Html/help_Learn_Tips.html";
         HtmlViewScene::eBack = BACK_LEARN;
         show(HtmlViewScene::createScene());
     }},
    {"tutorial", "the tutorial's first page, as at a first start", false,
     [](const std::string&) { show(TutorialScene::createScene()); }},
};

// Black, with the step's text, until the server's data is in (or has had its chance).
class StartScreenLayer : public engine::LayerColor {
public:
    // Keeps the address of the row, not a copy, so the row must outlive the layer. The URL is
    // copied.
    static StartScreenLayer* create(const StartScreen& screen, const std::string& configUrl) {
        auto* layer = new StartScreenLayer();
        layer->pScreen = &screen;
        layer->szConfigUrl = configUrl;
        return engine::makeAutoreleased(layer, [](StartScreenLayer* l) { return l->init(); });
    }

    bool init() override {
        if (!initWithColor(engine::Color4B(0, 0, 0, 255))) return false;
        setName("StartScreenWait");
        // The clock correction answers the loading step only.
        SCENEID = SCENE_LOADING;
        CURRENT_LAYER = this;
        lblStatus = newLabel(LoadingScene::szNotify[0], "Fonts/ROBOTO-BLACK.TTF",
                             static_cast<int>(30 * getFitScale()), getX(320), getY(568), this, 1, SCALE_NONE);
        if (lblStatus) lblStatus->setColor(engine::Color3B(255, 255, 255));
        return true;
    }

    void onEnter() override {
        engine::LayerColor::onEnter();
        // Hooked up before the request is made, so that an answer which comes at once is not lost.
        BridgeCallbacks::onSetTimeOffset = [this](int seconds) { offsetReceived(seconds); };
        JNITool::gojava(kBridgeClassPath, "getTimeOffset", "", 0, 2);
    }

    void onExit() override {
        // The hook captures this layer. It is cleared on leaving, so a late answer cannot reach a
        // layer that is gone.
        BridgeCallbacks::onSetTimeOffset = nullptr;
        engine::LayerColor::onExit();
    }

private:
    void offsetReceived(int seconds) {
        // Cleared first, so that a second answer cannot ask for the configuration again.
        BridgeCallbacks::onSetTimeOffset = nullptr;
        // Relies on openStartScreen having created GAMETIME before this layer was shown.
        GAMETIME->setOffset(seconds);
        if (lblStatus) lblStatus->setString(LoadingScene::szNotify[1]);
        HttpTools::requestGet(szConfigUrl, this,
                              static_cast<HttpCallback>(&StartScreenLayer::callbackEndpoint));
    }

    // Good reply or not, the row's screen opens. Only the server table depends on the reply, so a
    // run without a server still gets its screen.
    void callbackEndpoint(std::string reply) {
        rapidjson::Document doc = parseToJson(reply);
        if (isOkReply(doc))
            fillApiTable(doc);
        else
            engine::log(
                "--start %s: no configuration from the game server; the screen opens without its data",
                pScreen->name);
        // Stays the last statement: it replaces the scene this layer belongs to, so no member
        // should be used after it.
        pScreen->open(szConfigUrl);
    }

    const StartScreen* pScreen = nullptr;
    std::string szConfigUrl;
    engine::Label* lblStatus = nullptr;

protected:
    StartScreenLayer() = default;
};

}  // namespace

const std::vector<StartScreen>& startScreens() { return kScreens; }

// The match is exact, including upper and lower case. The pointer leads into the table and stays
// valid, so the caller does not own it.
const StartScreen* findStartScreen(const std::string& name) {
    for (const StartScreen& screen : kScreens)
        if (name == screen.name) return &screen;
    return nullptr;
}

std::string startScreenList() {
    std::string out;
    for (const StartScreen& screen : kScreens) {
        std::string name = screen.name;
        // Pads to a column of 10 but keeps at least two spaces after the name: "login" grows from
        // 5 to 10 characters, "statistics" from 10 to 12.
        name.resize(std::max<size_t>(name.size() + 2, 10), ' ');
        out += name + screen.about + "\n";
    }
    return out;
}

void openStartScreen(const StartScreen& screen, const std::string& configUrl) {
    // Needed on both paths: the waiting layer sets the offset on this object, and screens that
    // open directly may read the clock.
    if (!GAMETIME) GAMETIME = new GameTime(0, 0);
    if (!screen.needsServer) {
        screen.open(configUrl);
        return;
    }
    engine::Scene* scene = engine::Scene::create();
    if (StartScreenLayer* layer = StartScreenLayer::create(screen, configUrl)) scene->addChild(layer);
    show(scene);
}
