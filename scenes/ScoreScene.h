// ScoreScene: the plain screen that shows the game's score and crushed gems after a game, until
// the result scene takes over the hand-over.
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

protected:
    ScoreScene() = default;
};
