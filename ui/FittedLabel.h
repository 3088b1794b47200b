// Labels that render at N pixels of the picture they sit on: made at the fit factor's font size
// (sharp on screen) and scaled back by 1/fit, so a picture scaled by fit shows them at N.
#pragma once
#include <string>

#include "engine/math/Color.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

// Font size floor(size * fit) in double precision, as every fitted label uses.
int fittedFontSize(int size);
// "Fonts/ROBOTO-BLACK.TTF" at fittedFontSize(size), uniform scale 1/fit, in `color`.
engine::Label* newFittedLabel(const std::string& text, int size, float x, float y, engine::Node* parent,
                              int zOrder, const engine::Color3B& color);
// Shrinks the label (both ways, never grows it) so its text is at most maxWidth wide in its
// parent's units: long names and numbers stay clear of what sits beside them.
void fitLabelWidth(engine::Label* label, float maxWidth);
