// Fitted labels over the widget factory.
#include "ui/FittedLabel.h"

#include "engine/ui/Label.h"
#include "ui/WidgetFactory.h"

// Trades font size against scale: text is made at the size times the fit factor and drawn at the
// inverse scale. With a fit of 1.5, size 25 becomes font size 37 (37.5 cut) shown at 2/3, about
// 24.7.
int fittedFontSize(int size) { return static_cast<int>(static_cast<double>(size) * getFitScale()); }

engine::Label* newFittedLabel(const std::string& text, int size, float x, float y, engine::Node* parent,
                              int zOrder, const engine::Color3B& color) {
    engine::Label* label =
        newLabel(text, "Fonts/ROBOTO-BLACK.TTF", fittedFontSize(size), x, y, parent, zOrder, SCALE_NONE);
    if (!label) return nullptr;
    label->setScale(1.0f / getFitScale());
    label->setColor(color);
    return label;
}

void fitLabelWidth(engine::Label* label, float maxWidth) {
    if (!label || maxWidth <= 0) return;
    const float width = label->getTextSize().width * label->getScaleX();
    if (width <= maxWidth) return;
    // One factor for both axes keeps the letters' shape: text 400 wide with room for 300 is scaled
    // by 0.75.
    const float factor = maxWidth / width;
    label->setScale(label->getScaleX() * factor, label->getScaleY() * factor);
}
