// The learn-to-play screen's buttons scroll: five buttons in a container taller than the
// window below the bar, shown through a scroll view that starts at the container's top.
#include "engine/director/Director.h"
#include "engine/ui/ScrollView.h"
#include "scenes/menus/MenuScreens.h"
#include "ui/ScrollMenu.h"

void LearnScene::createMenu() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const float u = size.height / DESIGN_HEIGHT;
    engine::Layer* container = engine::Layer::create();
    container->setContentSize(engine::Size(size.width, 2 * 128 * u + 4 * 192 * u));
    ScrollMenu* menu = ScrollMenu::create();
    menu->setPosition(engine::Vec2(0, 0));
    const int n = static_cast<int>(vRows.size());
    for (int i = 0; i < n; ++i) {
        // The first button highest: k runs 4, 3, 2, 1, 0 from the first to the last.
        const int k = n - 1 - i;
        if (engine::MenuItemImage* item = newRowButton(vRows[i], size.width / 2, (128 + 192 * k) * u))
            menu->addChild(item);
    }
    container->addChild(menu);
    engine::ScrollView* view = engine::ScrollView::create(engine::Size(size.width, 1024 * u), container);
    view->setPosition(engine::Vec2(0, 0));
    view->setBounceable(true);
    view->setContentOffset(engine::Vec2(0, 1024 * u - container->getContentSize().height));
    addChild(view, 1);
}
