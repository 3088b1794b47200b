// StartScene: background picture, the game's name and the way into the shared game.
#include "scenes/StartScene.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "game/DirectStart.h"
#include "platform/DesktopPlatform.h"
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
    if (engine::Label* title = newLabel("Lustrax", "Fonts/ROBOTO-BLACK.TTF", fontSize, getX(320), getY(500),
                                        this, 1, SCALE_NONE)) {
        title->setName("title");
        title->setColor(engine::Color3B(255, 255, 255));
    }
    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    if (engine::MenuItemImage* play =
            newButton("Images/MainMenu/btnPlay", getX(320), getY(760), click, true, SCALE_FIT)) {
        play->setTag(0);
        play->setName("play");
        engine::Menu* menu = engine::Menu::createWithItems({play});
        menu->setPosition(engine::Vec2(0, 0));
        addChild(menu, 2);
    }
    return true;
}

void StartScene::onClick(engine::Ref*, int tag) {
    playEffect("Sound/action_click.mp3");
    if (tag == 0) startSharedGameDirectly(DesktopPlatform::getConfigUrl());
}
