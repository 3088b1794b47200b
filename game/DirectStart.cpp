// The waiting scene of a direct start: clock offset, configuration, board, then the game.
#include "game/DirectStart.h"

#include <cstdio>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/SecondTick.h"
#include "app/User.h"
#include "bridge/BridgeCallbacks.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "game/GameBoardManager.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "scenes/GameScene.h"
#include "ui/WidgetFactory.h"

// Leads a direct start into the game through a chain of callbacks on one waiting layer. Entering
// the layer asks the platform for the clock offset, the offset triggers the configuration request,
// and its reply starts the board download and the per-second tick. The tick then watches the clock
// and the shared board manager and finally replaces the scene with the game. Without a
// configuration the chain skips the download but still reaches the tick.
bool isJoinableSecond(int cycleSecond) { return cycleSecond >= 26 && cycleSecond < GAME_END_SECOND; }

namespace {

class DirectStartLayer : public engine::LayerColor {
public:
    static DirectStartLayer* create(const std::string& configUrl) {
        auto* layer = new DirectStartLayer();
        // Set before init and well before onEnter, whose answer leads to the request that uses it.
        layer->szConfigUrl = configUrl;
        return engine::makeAutoreleased(layer, [](DirectStartLayer* l) { return l->init(); });
    }

    bool init() override {
        if (!initWithColor(engine::Color4B(0, 0, 0, 255))) return false;
        setName("DirectStart");
        // The clock offset answer reaches only the loading step.
        SCENEID = SCENE_LOADING;
        CURRENT_LAYER = this;
        engine::Size size = engine::Director::getInstance()->getVisibleSize();
        newSprite("Images/Game/GUI/bg_1", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
        lblStatus = newLabel("Getting time correction...", "Fonts/ROBOTO-BLACK.TTF",
                             static_cast<int>(30 * getFitScale()), getX(320), getY(568), this, 1, SCALE_NONE);
        if (lblStatus) lblStatus->setColor(engine::Color3B(255, 255, 255));
        return true;
    }

    void onEnter() override {
        engine::LayerColor::onEnter();
        // Installed before the question is asked, so an answer that comes back at once still finds
        // it.
        BridgeCallbacks::onSetTimeOffset = [this](int seconds) { offsetReceived(seconds); };
        JNITool::gojava(kBridgeClassPath, "getTimeOffset", "", 0, 2);
    }

    void onExit() override {
        // The handler captures this layer, so it must not outlive the layer's time on screen.
        BridgeCallbacks::onSetTimeOffset = nullptr;
        engine::LayerColor::onExit();
    }

    void offsetReceived(int seconds) {
        GAMETIME->setOffset(seconds);
        // One answer is enough; a second one would request the configuration again and start
        // another round.
        BridgeCallbacks::onSetTimeOffset = nullptr;
        setStatus("Getting config file...");
        HttpTools::requestGet(szConfigUrl, this,
                              static_cast<HttpCallback>(&DirectStartLayer::callbackEndpoint));
    }

    void callbackEndpoint(std::string reply) {
        rapidjson::Document doc = parseToJson(reply);
        if (!isOkReply(doc)) {
            // No server: play on the device's own random board.
            engine::log("Direct start: no configuration (%s); playing without a shared board", reply.c_str());
        } else {
            fillApiTable(doc);
            GameBoardManager::getInstance()->downloadGameBoard();
        }
        // Started on both branches, because the tick is what opens the game. The wait is therefore
        // counted from the configuration reply, not from entering the layer.
        SecondTick::start(this, [this](int cycleSecond) { waitThread(cycleSecond); });
    }

    // Every corrected second: opens the game once the board has arrived (or has had five seconds)
    // and the game can be joined; between games it fetches the next board at cycle second 140, as
    // the main scene does.
    void waitThread(int s) {
        ++nWaitedSeconds;
        // An empty API table means no board can come, so there is nothing to wait for. Otherwise
        // the sixth tick without a board gives up on it.
        bool boardSettled = GameBoardManager::getInstance()->bLoaded || nWaitedSeconds > 5 || g_mApi.empty();
        if (isJoinableSecond(s)) {
            if (!boardSettled) {
                setStatus("Getting the board...");
                return;
            }
            // Stopped before the scene changes, so that a further tick cannot create a second game
            // scene.
            SecondTick::stop(this);
            engine::Director::getInstance()->replaceScene(GameScene::createScene());
            return;
        }
        if (s >= 140 && !bNextRequested && !g_mApi.empty()) {
            // The condition stays true on the following ticks; the flag keeps them from clearing
            // the board and downloading it again. Resetting the count gives this download its own
            // five seconds.
            bNextRequested = true;
            nWaitedSeconds = 0;
            GameBoardManager::getInstance()->downloadGameBoard();
        }
        char text[64];
        // 146 is second 26 one cycle of 120 later, and the remainder covers both sides of the
        // wrap: second 140 shows 6, and second 20 shows 126 % 120 = 6.
        snprintf(text, sizeof text, "Next game in %d s", (146 - s) % 120);
        setStatus(text);
    }

    void setStatus(const std::string& text) {
        // The label may be null, since init carries on without it.
        if (lblStatus) lblStatus->setString(text);
    }

    std::string szConfigUrl;
    engine::Label* lblStatus = nullptr;
    int nWaitedSeconds = 0;
    bool bNextRequested = false;

protected:
    DirectStartLayer() = default;
};

}  // namespace

engine::Scene* createDirectStartScene(const std::string& configUrl) {
    engine::Scene* scene = engine::Scene::create();
    // If the layer fails to initialise, the caller still gets a scene, but an empty one.
    if (DirectStartLayer* layer = DirectStartLayer::create(configUrl)) scene->addChild(layer);
    return scene;
}

void startSharedGameDirectly(const std::string& configUrl) {
    // offsetReceived writes the offset into this object, so it has to exist before the layer runs.
    if (!GAMETIME) GAMETIME = new GameTime(0, 0);
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = createDirectStartScene(configUrl);
    // The director takes its first scene through runWithScene; replaceScene needs one already
    // running.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
}
