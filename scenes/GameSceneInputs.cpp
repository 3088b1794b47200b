// GameScene: the game's inputs. Everything that decides what happens on the board comes through
// here: the frame steps, the touches, the corrected clock's second at each timer tick and the
// game's own random numbers. Live, the scene records them into a ReplayStream as they come;
// replaying, it takes them from one. Nothing else in the scene reads a clock or a random source.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Clock.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/SecondTick.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "game/GameBoardManager.h"
#include "scenes/GameScene.h"
#include "ui/WidgetFactory.h"

namespace {

ReplayStream& lastInputs() {
    static ReplayStream inputs;
    return inputs;
}

engine::Size visible() { return engine::Director::getInstance()->getVisibleSize(); }

// Design space (640 x 1136, origin top-left) and the world (points, origin bottom-left), as
// getX and getY map them, in 1/16 design pixels.
ReplayTouch designPoint(const engine::Vec2& world) {
    engine::Size size = visible();
    const double units = ReplayStream::TOUCH_UNITS;
    ReplayTouch t;
    t.x = static_cast<std::int32_t>(std::lround(world.x * DESIGN_WIDTH / size.width * units));
    t.y =
        static_cast<std::int32_t>(std::lround((size.height - world.y) * DESIGN_HEIGHT / size.height * units));
    return t;
}

engine::Vec2 worldPoint(const ReplayTouch& t) {
    engine::Size size = visible();
    const double units = ReplayStream::TOUCH_UNITS;
    return engine::Vec2(static_cast<float>(t.x / units * size.width / DESIGN_WIDTH),
                        static_cast<float>(size.height - t.y / units * size.height / DESIGN_HEIGHT));
}

}  // namespace

GameScene* GameScene::createReplay(const ReplayStream& stream) {
    auto* game = new GameScene();
    game->bReplaying = true;
    game->mInputs = stream;
    return engine::makeAutoreleased(game, [](GameScene* g) { return g->init(); });
}

const ReplayStream& GameScene::lastGameInputs() { return lastInputs(); }

void GameScene::keepLastGameInputs() { lastInputs() = mInputs; }

void GameScene::beginInputs() {
    if (!bReplaying) {
        mInputs = ReplayStream();
        engine::Size size = visible();
        mInputs.width = static_cast<std::uint16_t>(std::lround(size.width));
        mInputs.height = static_cast<std::uint16_t>(std::lround(size.height));
        GameBoardManager* board = GameBoardManager::getInstance();
        if (board->bLoaded) {
            for (int digit : board->nDigits) mInputs.boardSeed.push_back(static_cast<char>('0' + digit));
            mInputs.game = board->nGame;
        }
        unsigned short state[3];
        takeRandomState(state);
        for (int i = 0; i < 3; ++i) mInputs.deviceRandom[i] = state[i];
        for (int kind = 0; kind < 4; ++kind)
            mInputs.powerups[kind] = static_cast<std::uint16_t>(std::clamp(ME->nPowerup[kind], 0, 0xffff));
        GAMETIME->update();
        mInputs.startSecond = GAMETIME->nCorrectedSecond;
        mInputs.playerName = ME->szName.substr(0, ReplayLimits::MAX_NAME_BYTES);
    }
    for (int i = 0; i < 3; ++i) xRandom[i] = mInputs.deviceRandom[i];
    nTickSecond = mInputs.startSecond;
    nFrame = 0;
    schedule([this](float dt) { inputFrame(dt); }, "inputFrame", 0);
}

void GameScene::inputFrame(float dt) {
    if (!bReplaying) {
        // A game longer than any game stops recording; its replay will not be sent.
        if (mInputs.frameSteps.size() < ReplayLimits::MAX_FRAMES) mInputs.frameSteps.push_back(dt);
    }
    ++nFrame;
}

void GameScene::onGameSecond(int cycleSecond) {
    nTickSecond = GAMETIME->nCorrectedSecond;
    if (!bReplaying && mInputs.seconds.size() < ReplayLimits::MAX_SECONDS && nFrame > 0)
        mInputs.seconds.push_back({nFrame - 1, nTickSecond});
    timeThread(cycleSecond);
}

void GameScene::recordTouch(const engine::Vec2& world) {
    ReplayTouch t = designPoint(world);
    t.frame = nFrame;
    if (mInputs.touches.size() < ReplayLimits::MAX_TOUCHES) mInputs.touches.push_back(t);
    touchAt(worldPoint(t));
}

void GameScene::replayTouch(const ReplayTouch& touch) {
    if (!bReplaying) return;
    touchAt(worldPoint(touch));
}

long GameScene::gameRandom() { return nrand48(xRandom); }

void GameScene::seedGameRandom(long seed) {
    // As srand48 seeds lrand48.
    xRandom[0] = 0x330e;
    xRandom[1] = static_cast<unsigned short>(seed & 0xffff);
    xRandom[2] = static_cast<unsigned short>((seed >> 16) & 0xffff);
}
