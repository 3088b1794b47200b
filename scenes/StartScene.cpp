// StartScene: background picture and the game's name.
#include "scenes/StartScene.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "ui/WidgetFactory.h"

engine::Scene* StartScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (StartScene* layer = create()) scene->addChild(layer);
    return scene;
}

StartScene* StartScene::create() {
    return engine::makeAutoreleased(new StartScene, [](StartScene* layer) { return layer->init(); });
}

bool StartScene::init() {
    if (!initWithColor(engine::Color4B(0, 0, 0, 255))) return false;
    setName("StartScene");
    engine::Size size = engine::Director::getInstance()->getVisibleSize();
    newSprite("Images/Game/GUI/bg_1", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
    int fontSize = static_cast<int>(72 * getFitScale());
    if (engine::Label* title = newLabel("Lustrax", "Fonts/ROBOTO-BLACK.TTF", fontSize, getX(320), getY(500), this, 1,
                                        SCALE_NONE)) {
        title->setName("title");
        title->setColor(engine::Color3B(255, 255, 255));
    }
    return true;
}
