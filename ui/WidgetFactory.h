// The design space and the widget factory. Every screen is laid out in a portrait design space
// of 640 by 1136 design pixels (origin top-left, y down); these functions map it onto the
// engine's visible size, scale images to match and build sprites, buttons and labels from image
// names that follow one naming rule ("Folder/name", no ".png").
#pragma once
#include <functional>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/ui/MenuItem.h"

namespace engine {
class Node;
class Sprite;
class Texture;
class Label;
class LabelAtlas;
class ParticleSystem;
}  // namespace engine

constexpr int DESIGN_WIDTH = 640;
constexpr int DESIGN_HEIGHT = 1136;

// Scale modes of setScale and the factories.
enum ScaleMode {
    SCALE_STRETCH = 0,  // W/640 horizontally, H/1136 vertically
    SCALE_WIDTH = 1,    // W/640
    SCALE_HEIGHT = 2,   // H/1136
    SCALE_FIT = 3,      // min of the two
    SCALE_FILL = 4,     // max of the two
    SCALE_NONE = 5,     // natural size (any other value too)
};

// Screens bind their onClick(sender, tag) into it.
using ClickCallback = engine::MenuItem::Callback;

float getX(int x);
float getY(int y);
void setScale(engine::Node* node, int mode);
// The uniform factor of scale mode 3 (fit inside), the one gems and their effects use.
float getFitScale();
std::string getFullPath(const std::string& folder, const std::string& fileName);

// Each returns nullptr (and logs) when an image, font or particle file cannot be loaded.
engine::Sprite* newSprite(const std::string& name, float x, float y, engine::Node* parent, int zOrder,
                          int scaleMode);
engine::MenuItemImage* newButton(const std::string& name, float x, float y, ClickCallback callback,
                                 bool singleImage, int scaleMode);
engine::MenuItemToggle* newToggleButton(const std::string& name, float x, float y, ClickCallback callback,
                                        bool singleImage, int scaleMode);
engine::Label* newLabel(const std::string& text, const std::string& fontFile, int fontSize, float x, float y,
                        engine::Node* parent, int zOrder, int scaleMode);
// The bitmap digit font "number.png" (cells 50 by 75 from "0").
engine::LabelAtlas* newLabel(const std::string& digits, float x, float y, engine::Node* parent, int zOrder,
                             int scaleMode);
engine::MenuItemLabel* newLabelButton(const std::string& text, const std::string& fontFile, int fontSize,
                                      float x, float y, ClickCallback callback, const engine::Color3B& color,
                                      float sharpness);

void changeTexture(engine::Sprite* sprite, engine::Texture* texture, const engine::Rect& rect);

void playBackground(const std::string& soundFile);
void playEffect(const std::string& soundFile);

engine::ParticleSystem* showParticle(const std::string& particleFile, engine::Node* parent,
                                     const engine::Vec2& point);
void showMessageBox(const std::string& title, const std::string& message);
