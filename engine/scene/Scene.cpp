// Scene: a root node the size of the visible area.
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

namespace engine {

Scene* Scene::create() {
    return makeAutoreleased(new Scene, [](Scene* s) { return s->init(); });
}

bool Scene::init() {
    setAnchorPoint(Vec2(0, 0));
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

}  // namespace engine
