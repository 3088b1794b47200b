// ScoreScene: the plain screen that shows the game's score and crushed gems after a game, until
// the result scene takes over the hand-over. Like the result scene it fetches the next board at
// cycle second 140 and opens the next game when it can be joined, for a life; without one it
// leads home to the out-of-lives alert.
#pragma once
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class ScoreScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static ScoreScene* create();
    bool init() override;
    // Every corrected second: the next board at 140, the next game from 26.
    void nextGameThread(int cycleSecond);
    // The next game for a life, or home when none is left.
    void startNextGame();

protected:
    ScoreScene() = default;

private:
    bool bNextRequested = false;
};
