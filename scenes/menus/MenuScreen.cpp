// The common parts of the settings and help screens.
#include "scenes/menus/MenuScreen.h"

#include "bridge/JNITool.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/ui/Menu.h"
#include "scenes/HtmlViewScene.h"
#include "ui/NavigateView.h"

// Turns a list of rows into a screen of buttons and runs the right action on a tap. build() stores
// the rows, then adds the background, the bar and the buttons; a tap comes back to onClick(),
// which finds the row by the button's tag. Tags therefore have to be unique within a screen, as
// both lookups stop at the first match.
engine::MenuItem* MenuScreen::getButton(int tag) const {
    for (engine::MenuItem* item : vButtons) {
        if (item->getTag() == tag) return item;
    }
    return nullptr;
}

void MenuScreen::onClick(engine::Ref*, int tag) {
    playEffect("Sound/action_click.mp3");
    for (const MenuRow& row : vRows) {
        if (row.tag == tag && row.action) {
            // The action may replace this screen: run a copy.
            std::function<void()> action = row.action;
            action();
            return;
        }
    }
}

bool MenuScreen::build(int back, std::vector<MenuRow> rows) {
    // The rows must be stored first: createMenu(), which a screen may override, reads them from
    // vRows.
    vRows = std::move(rows);
    createBackground();
    createNavigate(back);
    createMenu();
    return true;
}

void MenuScreen::createBackground() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    newSprite("Images/Settings/settings_bg", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
}

void MenuScreen::createNavigate(int back) {
    NavigateView::createWithLayer(this, -1, -1, -1, -1, -1);
    NavigateView::eBack = back;
}

engine::MenuItemImage* MenuScreen::newRowButton(const MenuRow& row, float x, float y) {
    engine::MenuItemImage* item = newButton(
        row.image, x, y, [this](engine::MenuItem* sender) { onClick(sender, sender->getTag()); }, true,
        SCALE_FIT);
    // A row without a button stays in vRows but gets no entry in vButtons, so the two can differ
    // in index; match them by tag.
    if (!item) return nullptr;
    item->setTag(row.tag);
    vButtons.push_back(item);
    return item;
}

void MenuScreen::createMenu() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    for (size_t k = 0; k < vRows.size(); ++k) {
        // Rows 0, 1 and 4 land at 243, 435 and 1011 design pixels from the top.
        if (engine::MenuItemImage* item =
                newRowButton(vRows[k], size.width / 2, getY(243 + 192 * static_cast<int>(k))))
            menu->addChild(item);
    }
    addChild(menu, 1);
}

void slideToScene(engine::Scene* scene) {
    engine::Director::getInstance()->replaceScene(engine::TransitionSlideInR::create(0.5f, scene));
}

void openHelpPage(const char* page, int back) {
    // Both values are static, so they are set before createScene() builds the viewer.
    HtmlViewScene::szURL = page;
    HtmlViewScene::eBack = back;
    slideToScene(HtmlViewScene::createScene());
}

void callJava(const char* method) { JNITool::gojava(kBridgeClassPath, method, "", 0, 2); }
