// ReplayGame: the driver. Frame k of the stream runs as one engine frame of the recorded step,
// after the touches of frame k and with the wall clock on the second the game's tick saw begin
// in frame k, which is where the live game met them.
#include "replay/ReplayGame.h"

#include <algorithm>
#include <vector>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Scene.h"
#include "game/GameBoardManager.h"
#include "scenes/GameScene.h"
#include "scenes/ResultScene.h"

namespace {

// What a replay changes in the process, put back when it ends.
class SavedWorld {
public:
    SavedWorld() : time(*GAMETIME), vPowerUp(g_vPowerUp), sceneId(SCENEID) {
        std::copy(std::begin(ME->nPowerup), std::end(ME->nPowerup), powerups);
        board = *GameBoardManager::getInstance();
    }
    ~SavedWorld() {
        *GAMETIME = time;
        g_vPowerUp = vPowerUp;
        SCENEID = sceneId;
        std::copy(std::begin(powerups), std::end(powerups), ME->nPowerup);
        GameBoardManager* manager = GameBoardManager::getInstance();
        manager->bLoaded = board.bLoaded;
        manager->vColors = board.vColors;
        manager->nGame = board.nGame;
        std::copy(std::begin(board.nDigits), std::end(board.nDigits), manager->nDigits);
    }

private:
    struct Board {
        int nDigits[SEED_DIGITS] = {};
        bool bLoaded = false;
        long long nGame = -1;
        std::vector<GemColor> vColors;
        Board& operator=(const GameBoardManager& m) {
            std::copy(std::begin(m.nDigits), std::end(m.nDigits), nDigits);
            bLoaded = m.bLoaded;
            vColors = m.vColors;
            nGame = m.nGame;
            return *this;
        }
    } board;
    GameTime time;
    std::vector<GemPowerUp> vPowerUp;
    int sceneId;
    int powerups[GEM_POWERUP_COUNT] = {};
};

void setClockToSecond(long long correctedSecond) {
    // Offset 0 in UTC: the corrected clock is the wall clock; half way into the second.
    engine::WallClock::setFixedMillis(correctedSecond * 1000 + 500);
}

void setWorld(const ReplayStream& s) {
    GAMETIME->nOffset = 0;
    GAMETIME->nOffsetMillis = 0;
    engine::WallClock::setUtcOffsetMinutes(0);
    setClockToSecond(s.startSecond);
    GameBoardManager* board = GameBoardManager::getInstance();
    board->initArranger();
    // The reply the server gives: the digits at offset 19.
    if (!s.boardSeed.empty()) board->callback("{\"s\":\"OK\",\"board\":\"" + s.boardSeed + "\"}");
    g_vPowerUp.clear();
    for (int kind = 0; kind < GEM_POWERUP_COUNT; ++kind) ME->nPowerup[kind] = s.powerups[kind];
}

}  // namespace

ReplayOutcome replayGame(const ReplayStream& stream, bool draw) {
    ReplayOutcome out;
    SavedWorld saved;
    {
        engine::HeadlessApp app(stream.width, stream.height);
        app.setDrawEveryFrame(draw);
        setWorld(stream);
        engine::Scene* scene = engine::Scene::create();
        GameScene* game = GameScene::createReplay(stream);
        if (!game) {
            out.error = "the game scene could not be built";
            return out;
        }
        game->retain();
        scene->addChild(game);
        app.director()->runWithScene(scene);
        app.step(1, 0);  // the scene enters the stage; its ticks start with the next frame

        size_t touch = 0, second = 0;
        const auto& steps = stream.frameSteps;
        for (unsigned k = 0; k < steps.size() && !game->isGameOver(); ++k) {
            for (; second < stream.seconds.size() && stream.seconds[second].frame == k; ++second)
                setClockToSecond(stream.seconds[second].correctedSecond);
            for (; touch < stream.touches.size() && stream.touches[touch].frame == k; ++touch)
                game->replayTouch(stream.touches[touch]);
            app.step(1, steps[k]);
            if (game->getFrames() != k + 1) {
                out.error = "the game scene stopped running its frames";
                break;
            }
        }
        out.frames = game->getFrames();
        out.ended = game->isGameOver();
        out.score = game->getScore();
        out.gems = game->getGemCount();
        if (!out.ended && out.error.empty()) out.error = "the stream ends before the game";
        game->release();
    }
    return out;
}
