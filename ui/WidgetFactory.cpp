// The design space and the widget factory.
#include "ui/WidgetFactory.h"

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/MessageBox.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"
#include "engine/services/Audio.h"
#include "engine/ui/Label.h"
#include "engine/ui/LabelAtlas.h"
#include "engine/ui/ParticleSystem.h"

namespace {

// Maps design coordinates to the screen and builds sprites, buttons, labels and particles from
// short names. Image names pass through imageFile, which makes the path; most creators then apply
// setScale and a position, and those that take a parent attach the node if one is given. A file
// that cannot be loaded is logged and gives null, so callers must test the result. The screen size
// is read afresh on each call, but nodes already built keep their old scale.
engine::Size visible() { return engine::Director::getInstance()->getVisibleSize(); }

// "Images/Common/btnOk" -> ("Images/Common", "btnOk"); split at the last slash only.
void splitName(const std::string& name, std::string& folder, std::string& file) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        file = name;
        return;
    }
    folder = name.substr(0, slash);
    file = name.substr(slash + 1);
}

// The name is split so that the prefix lands on the file and not on the folder: "Images/Common/Ok"
// with "btn_" and "_normal" gives "Images/Common/btn_Ok_normal.png".
std::string imageFile(const std::string& name, const char* prefix, const char* suffix) {
    std::string folder, file;
    splitName(name, folder, file);
    return getFullPath(folder, prefix + file + suffix + ".png");
}

}  // namespace

// On a screen 1.5 times DESIGN_WIDTH wide, x 100 becomes 150.
float getX(int x) {
    float width = visible().width;
    return width * static_cast<float>(x) / static_cast<float>(DESIGN_WIDTH);
}

// Design y counts down from the top and the result counts up from the bottom: 0 gives the full
// screen height, DESIGN_HEIGHT gives 0.
float getY(int y) {
    float height = visible().height;
    float product = height * static_cast<float>(y);
    return static_cast<float>(static_cast<double>(height) - static_cast<double>(product) / DESIGN_HEIGHT);
}

float getFitScale() {
    engine::Size size = visible();
    double sx = static_cast<double>(size.width) / DESIGN_WIDTH;
    double sy = static_cast<double>(size.height) / DESIGN_HEIGHT;
    return static_cast<float>(sx < sy ? sx : sy);
}

// Replaces the node's scale and does not multiply it, so a scale set earlier is lost, except in
// modes without a case.
void setScale(engine::Node* node, int mode) {
    if (!node) return;
    engine::Size size = visible();
    switch (mode) {
        case SCALE_STRETCH:
            // The two axes get separate factors, so pictures are distorted when the screen has
            // other proportions than the design.
            node->setScaleX(size.width / static_cast<float>(DESIGN_WIDTH));
            node->setScaleY(size.height / static_cast<float>(DESIGN_HEIGHT));
            break;
        case SCALE_WIDTH:
            node->setScale(size.width / static_cast<float>(DESIGN_WIDTH));
            break;
        case SCALE_HEIGHT:
            node->setScale(size.height / static_cast<float>(DESIGN_HEIGHT));
            break;
        case SCALE_FIT:
            node->setScale(getFitScale());
            break;
        // The opposite choice to SCALE_FIT: the larger ratio leaves no gap but may push edges off
        // screen. With 1.5 and 2 it uses 2.
        case SCALE_FILL: {
            double sx = static_cast<double>(size.width) / DESIGN_WIDTH;
            double sy = static_cast<double>(size.height) / DESIGN_HEIGHT;
            node->setScale(static_cast<float>(sx > sy ? sx : sy));
            break;
        }
        // SCALE_NONE ends up here and leaves the scale alone.
        default:
            break;
    }
}

std::string getFullPath(const std::string& folder, const std::string& fileName) {
    return folder + "/" + fileName;
}

// x and y are used as they come, in the parent's space; the scale mode does not touch them. A
// caller holding design coordinates must convert them first, for example with getX and getY.
engine::Sprite* newSprite(const std::string& name, float x, float y, engine::Node* parent, int zOrder,
                          int scaleMode) {
    std::string file = imageFile(name, "", "");
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (!sprite) {
        engine::log("newSprite: cannot load %s", file.c_str());
        return nullptr;
    }
    setScale(sprite, scaleMode);
    sprite->setPosition(x, y);
    if (parent) parent->addChild(sprite, zOrder);
    return sprite;
}

// The button is returned without a parent, and the caller has to put it in a menu. With
// singleImage the name is used unchanged; otherwise it stands for two files, "btn_" + name +
// "_normal" and "_pressed".
engine::MenuItemImage* newButton(const std::string& name, float x, float y, ClickCallback callback,
                                 bool singleImage, int scaleMode) {
    engine::MenuItemImage* button = nullptr;
    if (singleImage) {
        std::string file = imageFile(name, "", "");
        // The same file is loaded into two sprites because each state needs a node of its own, and
        // only the pressed one is tinted.
        engine::Sprite* normal = engine::Sprite::create(file);
        engine::Sprite* pressed = engine::Sprite::create(file);
        if (normal && pressed) {
            // The pressed picture is the same one, 100 darker in every channel.
            engine::Color3B color = normal->getColor();
            auto darker = [](uint8_t channel) {
                // Stops at 0 because a uint8_t would wrap: 255 becomes 155, but 80 - 100 would
                // turn into 236, brighter than before.
                return static_cast<uint8_t>(channel > 100 ? channel - 100 : 0);
            };
            pressed->setColor(engine::Color3B(darker(color.r), darker(color.g), darker(color.b)));
            button = engine::MenuItemImage::createWithNodes(normal, pressed, nullptr, std::move(callback));
        }
        if (!button) engine::log("newButton: cannot load %s", file.c_str());
    } else {
        std::string normal = imageFile(name, "btn_", "_normal");
        std::string pressed = imageFile(name, "btn_", "_pressed");
        button = engine::MenuItemImage::create(normal, pressed, std::move(callback));
        if (!button) engine::log("newButton: cannot load %s", normal.c_str());
    }
    if (!button) return nullptr;
    setScale(button, scaleMode);
    button->setPosition(x, y);
    return button;
}

// As with newButton, the caller adds the result to a menu.
engine::MenuItemToggle* newToggleButton(const std::string& name, float x, float y, ClickCallback callback,
                                        bool singleImage, int scaleMode) {
    engine::MenuItemImage* on = nullptr;
    engine::MenuItemImage* off = nullptr;
    if (singleImage) {
        // No underscore comes before the state: "Images/Common/Sound" needs btn_Soundon.png and
        // btn_Soundoff.png. Each file serves as both the normal and the pressed picture.
        std::string onFile = imageFile(name, "btn_", "on");
        std::string offFile = imageFile(name, "btn_", "off");
        on = engine::MenuItemImage::create(onFile, onFile);
        off = engine::MenuItemImage::create(offFile, offFile);
    } else {
        on = engine::MenuItemImage::create(imageFile(name, "btn_", "on_normal"),
                                           imageFile(name, "btn_", "on_pressed"));
        off = engine::MenuItemImage::create(imageFile(name, "btn_", "off_normal"),
                                            imageFile(name, "btn_", "off_pressed"));
    }
    // Both states must load; a toggle with just one would have nothing to switch to.
    if (!on || !off) {
        engine::log("newToggleButton: cannot load the images of %s", name.c_str());
        return nullptr;
    }
    // The order counts: the "on" item is the first entry, so index 0 means on.
    engine::MenuItemToggle* toggle = engine::MenuItemToggle::create({on, off}, std::move(callback));
    if (!toggle) return nullptr;
    setScale(toggle, scaleMode);
    toggle->setPosition(x, y);
    return toggle;
}

engine::MenuItemLabel* newLabelButton(const std::string& text, const std::string& fontFile, int fontSize,
                                      float x, float y, ClickCallback callback, const engine::Color3B& color,
                                      float sharpness) {
    // Written as a negated test so that NaN is caught too; sharpness <= 0 would let it through.
    if (!(sharpness > 0)) sharpness = 1;  // a zero factor would make an infinite scale
    engine::Label* label =
        engine::Label::createWithTTF(text, fontFile, static_cast<float>(fontSize) * sharpness);
    if (!label) {
        engine::log("newLabelButton: cannot make a label with %s", fontFile.c_str());
        return nullptr;
    }
    label->setColor(color);
    // Undoes the enlarged font size: size 30 with sharpness 2 is drawn at 60 and scaled by 0.5, so
    // it appears as large as before but with finer edges.
    label->setScale(1.0f / sharpness);
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    engine::MenuItemLabel* item = engine::MenuItemLabel::create(label, std::move(callback));
    if (!item) return nullptr;
    item->setPosition(x, y);
    return item;
}

engine::Label* newLabel(const std::string& text, const std::string& fontFile, int fontSize, float x, float y,
                        engine::Node* parent, int zOrder, int scaleMode) {
    engine::Label* label =
        engine::Label::createWithTTF(text, fontFile, static_cast<float>(fontSize), engine::Size(0, 0),
                                     engine::TextHAlignment::Left, engine::TextVAlignment::Top);
    if (!label) {
        engine::log("newLabel: cannot make a label with %s", fontFile.c_str());
        return nullptr;
    }
    setScale(label, scaleMode);
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setPosition(x, y);
    // Red is only the starting colour; callers wanting another set it afterwards, as addTab does.
    label->setColor(engine::Color3B(255, 0, 0));
    if (parent) parent->addChild(label, zOrder);
    return label;
}

// This overload takes no font and draws from a picture strip of 50x75 cells. The first cell stands
// for '0' and the others follow in character order, so '7' takes the cell at index 7.
engine::LabelAtlas* newLabel(const std::string& digits, float x, float y, engine::Node* parent, int zOrder,
                             int scaleMode) {
    engine::LabelAtlas* label = engine::LabelAtlas::create(digits, "number.png", 50, 75, '0');
    if (!label) {
        engine::log("newLabel: cannot load number.png");
        return nullptr;
    }
    setScale(label, scaleMode);
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setPosition(x, y);
    if (parent) parent->addChild(label, zOrder);
    return label;
}

// The rect picks the part of the texture to show. If either pointer is null, the sprite keeps its
// present picture.
void changeTexture(engine::Sprite* sprite, engine::Texture* texture, const engine::Rect& rect) {
    if (!sprite || !texture) return;
    sprite->setSpriteFrame(engine::SpriteFrame::createWithTexture(texture, rect));
}

void playBackground(const std::string& soundFile) {
    // With music off the request is dropped, not remembered, so switching the flag on later does
    // not start this track by itself.
    if (!g_bMusic) return;
    engine::Audio::shared().playBackgroundMusic(soundFile, false);
}

void playEffect(const std::string& soundFile) {
    // Effects have their own flag and can sound while music is off.
    if (!g_bEffect) return;
    engine::Audio::shared().playEffect(soundFile, false, 1.0f, 0.0f, 1.0f);
}

engine::ParticleSystem* showParticle(const std::string& particleFile, engine::Node* parent,
                                     const engine::Vec2& point) {
    engine::ParticleSystem* particle = engine::ParticleSystem::create(particleFile);
    if (!particle) {
        engine::log("showParticle: cannot load %s", particleFile.c_str());
        return nullptr;
    }
    // The point is in the parent's coordinates, since the system becomes its child.
    particle->setPosition(point);
    if (parent) parent->addChild(particle, 10);
    return particle;
}

void showMessageBox(const std::string& title, const std::string& message) {
    // The engine takes the message first and the title second. Both are strings, so a mix-up would
    // still compile.
    engine::showMessageBox(message, title);
}
