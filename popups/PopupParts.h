// What the popups build on their panels the same way: labels rendered at the screen's size and
// scaled back (sharp on the scaled panel), the red single-line text field that moves the panel
// out of the keyboard's way, and the busy spinner around a request.
#pragma once
#include <functional>
#include <string>

#include "engine/math/Color.h"
#include "engine/ui/TextField.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

// min(W/640, H/1136) and W/640, in double precision.
double popupFitFactor();
double popupWidthFactor();

// "Fonts/ROBOTO-BLACK.TTF" at int(size * factor), scaled by 1/factor, in `color`, z-order 1.
engine::Label* newPanelLabel(const std::string& text, int size, double factor, float x, float y,
                             engine::Node* panel, const engine::Color3B& color);

// Shrinks a label so that it is at most maxWidth wide in its parent's units (never grows it).
void fitPanelLabel(engine::Label* label, float maxWidth);

// The field: font size int(40·W/640) scaled by 640/W, touch area 470 by 64, red text, the cursor
// shown, at most maxChars characters, anchored at its bottom centre at (x, y) on the panel
// (z-order 10). onEvent hears every event after the panel has been moved: up by 200·H/1136 in
// 0.2 s when the keyboard opens, back when it closes.
engine::TextField* newPopupTextField(const std::string& placeholder, const std::string& text, size_t maxChars,
                                     float x, float y, engine::Node* panel,
                                     std::function<void(engine::TextField*, engine::TextFieldEvent)> onEvent);

// Shows the spinner over `node`; hides it.
void startIndicator(engine::Node* node);
void stopIndicator();

// A reply that parsed as JSON (whatever it holds). "error" from the HTTP layer is not.
bool isJsonReply(const std::string& reply);
