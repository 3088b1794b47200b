// TutorialScene: one page per scene, built from the current page number.
#include "scenes/TutorialScene.h"

#include <cstdio>

#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/Menu.h"
#include "scenes/GoogleLoginScene.h"
#include "ui/WidgetFactory.h"

// Builds each tutorial page as a scene of its own and moves on by replacing it with a fresh one.
// The page number is static so that it outlives the layers: onClick() raises it, createScene()
// builds a new layer, and that layer's init() reads it to choose the text, the pictures and the
// lit dot. Nothing in this class sets it back, so after the last page it stays at 4.
int TutorialScene::nTutorial = 0;

namespace {

// Adding a page takes more than this number: createSlide() centres its dots for five, and each
// page needs its rows in kIllustrations and its own description image.
constexpr int kPages = 5;

engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

struct Illustration {
    // Counted from 0 like nTutorial, while the description images are numbered from 1.
    int page;
    const char* image;
    int x;  // design pixels; -1 for the middle of the screen
    int y;
    int zOrder;
    int scaleMode;
};

const Illustration kIllustrations[] = {
    {0, "Images/Tutorial/sprArrow", 488, 392, 1, SCALE_FIT},
    {0, "Images/Tutorial/sprTime", 475, 190, 1, SCALE_FIT},
    {1, "Images/Tutorial/sprGems", -1, 390, 1, SCALE_FIT},
    {1, "Images/Tutorial/sprTime1", 526, 86, 1, SCALE_FIT},
    {2, "Images/Tutorial/sprPowerups", -1, 390, 1, SCALE_FIT},
    {2, "Images/Tutorial/sprTime1", 526, 86, 1, SCALE_FIT},
    {3, "Images/Tutorial/sprGames", -1, 390, 1, SCALE_FIT},
    {4, "Images/Tutorial/sprLeaderboardSample", -1, 350, 0, SCALE_WIDTH},
    {4, "Images/Tutorial/sprTime1", 526, 86, 1, SCALE_FIT},
};

void slideIn(engine::Scene* scene) {
    engine::Director::getInstance()->replaceScene(engine::TransitionSlideInR::create(0.5f, scene));
}

}  // namespace

engine::Scene* TutorialScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    // When create() gives null the scene is still returned, only empty, so slideIn() gets a scene
    // either way.
    if (TutorialScene* layer = create()) scene->addChild(layer);
    return scene;
}

TutorialScene* TutorialScene::create() {
    return engine::makeAutoreleased(new TutorialScene(), [](TutorialScene* layer) { return layer->init(); });
}

bool TutorialScene::init() {
    if (!engine::Layer::init()) return false;
    setName("TutorialScene");
    createBackground();
    createDescription();
    createContent();
    createSlide();
    createButton();
    return true;
}

void TutorialScene::createBackground() {
    const engine::Size size = visibleSize();
    newSprite("Images/Tutorial/tutorial_bg", size.width / 2, size.height / 2, this, 0, SCALE_STRETCH);
}

void TutorialScene::createDescription() {
    const engine::Size size = visibleSize();
    engine::Sprite* panel =
        newSprite("Images/Tutorial/sprDescriptionView", size.width / 2, getY(803), this, 1, SCALE_STRETCH);
    if (!panel) return;
    char name[64];
    std::snprintf(name, sizeof name, "Images/Tutorial/description%d", nTutorial + 1);
    // In the panel's own pixels; the panel is stretched, so the text undoes the stretch and is
    // drawn uniformly at W/640.
    if (engine::Sprite* text = newSprite(name, 320, 170, panel, 0, SCALE_NONE)) {
        const double w = size.width, h = size.height;
        // On a screen 2 times the design width and 3 times its height the panel is scaled 2 by 3;
        // a factor of 2/3 brings the text's height back to 2, equal to its width.
        text->setScaleY(static_cast<float>((w / DESIGN_WIDTH) / (h / DESIGN_HEIGHT)));
    }
}

void TutorialScene::createContent() {
    const engine::Size size = visibleSize();
    for (const Illustration& it : kIllustrations) {
        if (it.page != nTutorial) continue;
        const float x = it.x < 0 ? size.width / 2 : getX(it.x);
        newSprite(it.image, x, getY(it.y), this, it.zOrder, it.scaleMode);
    }
}

void TutorialScene::createSlide() {
    const engine::Size size = visibleSize();
    const float middle = size.width / 2;
    for (int i = 0; i < kPages; ++i) {
        // The middle dot is i = 2. On a screen of the design width the offsets are -80, -40, 0, 40
        // and 80; wider screens spread them in proportion.
        const double x = middle + (i - 2) * 40 * (static_cast<double>(size.width) / DESIGN_WIDTH);
        newSprite(i == nTutorial ? "Images/Tutorial/sprSliderOn" : "Images/Tutorial/sprSliderOff",
                  static_cast<float>(x), getY(945), this, 1, SCALE_FILL);
    }
}

void TutorialScene::createButton() {
    const engine::Size size = visibleSize();
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    if (engine::MenuItemImage* ok = newButton(
            "Images/Tutorial/btnOk", size.width / 2, getY(1033),
            [this](engine::MenuItem* sender) { onClick(sender, 0); }, true, SCALE_FIT)) {
        ok->setName("ok");
        menu->addChild(ok);
    }
    addChild(menu);
}

void TutorialScene::onClick(engine::Ref*, int) {
    playEffect("Sound/action_click.mp3");
    // Tested before the increase, so the number never reaches 5, for which there are no pictures.
    if (nTutorial == kPages - 1) {
        engine::KeyValueStore::shared().setBool("FirstLoad", true);
        slideIn(GoogleLoginScene::createScene());
        return;
    }
    // Must come before createScene(), because the new layer reads the number while it is being
    // built.
    ++nTutorial;
    slideIn(createScene());
}
