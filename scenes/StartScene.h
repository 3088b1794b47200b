// StartScene: the first scene until the loading sequence exists. Shows the game's name over a
// background and does nothing else.
#pragma once
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class StartScene : public engine::LayerColor {
public:
    static engine::Scene* createScene();
    static StartScene* create();
    bool init() override;

protected:
    StartScene() = default;
};
