// alertLayer: CURRENT_LAYER when it is still on stage, else the running scene.
#include "ui/AlertLayer.h"

#include "app/GameState.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

namespace {

bool contains(engine::Node* root, const engine::Node* wanted) {
    if (root == wanted) return true;
    for (engine::Node* child : root->getChildren())
        if (contains(child, wanted)) return true;
    return false;
}

}  // namespace

engine::Node* alertLayer() {
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return CURRENT_LAYER;
    if (CURRENT_LAYER && contains(scene, CURRENT_LAYER)) return CURRENT_LAYER;
    return scene;
}
