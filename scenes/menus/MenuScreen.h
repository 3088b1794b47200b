// MenuScreen: what the seven settings and help screens share: the settings background, a
// navigation bar with the back button only, a column of large image buttons (the first 243
// design pixels from the top, then one every 192) and a click handler that plays the click and
// runs the action of the button's row: another screen, a help page in the viewer, or a page the
// app's Java part opens.
#pragma once
#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "ui/WidgetFactory.h"

namespace engine {
class Menu;
class MenuItem;
}  // namespace engine

struct MenuRow {
    int tag;
    const char* image;
    std::function<void()> action;
};

class MenuScreen : public engine::Layer {
public:
    // The button with that tag, or null.
    engine::MenuItem* getButton(int tag) const;
    const std::vector<engine::MenuItem*>& getButtons() const { return vButtons; }
    // Plays the click, then runs the action of the row with that tag.
    void onClick(engine::Ref* sender, int tag);

protected:
    // Background, bar (back leads to `back`) and the rows' buttons in a column.
    bool build(int back, std::vector<MenuRow> rows);
    void createBackground();
    void createNavigate(int back);
    virtual void createMenu();
    engine::MenuItemImage* newRowButton(const MenuRow& row, float x, float y);

    std::vector<MenuRow> vRows;
    std::vector<engine::MenuItem*> vButtons;
};

// Each screen's createScene() and create(), the engine's way: create() builds and hands the
// layer to reference counting (null when the build fails), createScene() puts it on a scene.
template <class Self>
class MenuScreenOf : public MenuScreen {
public:
    static engine::Scene* createScene() {
        engine::Scene* scene = engine::Scene::create();
        if (Self* layer = create()) scene->addChild(layer);
        return scene;
    }
    static Self* create() {
        return engine::makeAutoreleased(new Self(), [](Self* layer) { return layer->init(); });
    }
};

// Replaces the running scene, sliding in from the right in 0.5 s.
void slideToScene(engine::Scene* scene);
// Opens a page of the asset folder's Html in the viewer; back leads to `back`.
void openHelpPage(const char* page, int back);
// A method of the app's Java part that takes no argument.
void callJava(const char* method);
