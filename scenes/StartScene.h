// StartScene: the first scene until the loading sequence exists. Shows the game's name over a
// background and a PLAY button that leads into the shared game.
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
    void onClick(engine::Ref* sender, int tag);

protected:
    StartScene() = default;
};
