// Shared popup parts.
#include "popups/PopupParts.h"

#include <algorithm>

#include "engine/actions/IntervalActions.h"
#include "engine/director/Director.h"
#include "engine/ui/Label.h"
#include "net/ServerApi.h"
#include "ui/ActivityIndicator.h"
#include "ui/WidgetFactory.h"

namespace {

// Builds the labels and the text field that popups place on a scaled panel, and wraps the shared
// spinner and a JSON check. Text is created at a font size multiplied by a screen factor and the
// node is then scaled by the inverse, so callers keep giving positions and sizes in panel pixels.
// Callers hand newPanelLabel its factor, while newPopupTextField takes the width factor itself.
// The screen size is read afresh on each call, so a factor is only as current as the moment it was
// asked for.
engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

}  // namespace

// The smaller ratio wins, so a design-sized panel fits both ways: 1280 by 1704 gives 2 and 1.5,
// hence 1.5.
double popupFitFactor() {
    const engine::Size size = visibleSize();
    return std::min(static_cast<double>(size.width) / DESIGN_WIDTH,
                    static_cast<double>(size.height) / DESIGN_HEIGHT);
}

double popupWidthFactor() { return static_cast<double>(visibleSize().width) / DESIGN_WIDTH; }

engine::Label* newPanelLabel(const std::string& text, int size, double factor, float x, float y,
                             engine::Node* panel, const engine::Color3B& color) {
    // The font size is truncated to a whole number: size 30 at factor 1.33 is made at 39, and the
    // inverse scale shows it at about 29.3.
    engine::Label* label =
        newLabel(text, "Fonts/ROBOTO-BLACK.TTF", static_cast<int>(size * factor), x, y, panel, 1, SCALE_NONE);
    if (!label) return nullptr;
    label->setColor(color);
    label->setScale(static_cast<float>(1 / factor));
    return label;
}

void fitPanelLabel(engine::Label* label, float maxWidth) {
    if (!label || maxWidth <= 0) return;
    // The text size ignores the node's scale, so it is multiplied in to get the width in the
    // parent's units. Text 600 wide at scale 0.5 counts as 300; with maxWidth 200 the scale
    // becomes 0.33. Both axes shrink alike, which keeps the letters' proportions.
    const float width = label->getTextSize().width * label->getScaleX();
    if (width <= maxWidth) return;
    const float factor = maxWidth / width;
    label->setScale(label->getScaleX() * factor, label->getScaleY() * factor);
}

engine::TextField* newPopupTextField(
    const std::string& placeholder, const std::string& text, size_t maxChars, float x, float y,
    engine::Node* panel, std::function<void(engine::TextField*, engine::TextFieldEvent)> onEvent) {
    const double wx = popupWidthFactor();
    engine::TextField* field = engine::TextField::create(placeholder, "Fonts/ROBOTO-BLACK.TTF",
                                                         static_cast<float>(static_cast<int>(40 * wx)));
    if (!field) return nullptr;
    field->setScale(static_cast<float>(1 / wx));
    // The touch area is 470 by 64 panel pixels; the field is scaled by 1/wx.
    field->setTouchSize(engine::Size(static_cast<float>(470 * wx), static_cast<float>(64 * wx)));
    field->setHorizontalAlignment(engine::TextHAlignment::Left);
    field->setTextColor(engine::Color4B(255, 0, 0, 255));
    field->setMaxLength(maxChars);
    field->setString(text);
    field->setCursorEnabled(true);
    field->setShrinkToFit(true);
    field->setAnchorPoint(engine::Vec2(0.5f, 0));
    field->setPosition(x, y);
    panel->addChild(field, 10);
    // Worked out once and captured by value, so the move down on closing is as long as the move up
    // on opening. At a height of 1704 it is 300.
    const float lift = 200 * visibleSize().height / DESIGN_HEIGHT;
    // The panel is captured as a plain pointer and must outlive the events; the field is its
    // child.
    field->setEventCallback([panel, lift, onEvent](engine::TextField* sender, engine::TextFieldEvent event) {
        if (event == engine::TextFieldEvent::KeyboardOpened)
            panel->runAction(engine::MoveBy::create(0.2f, engine::Vec2(0, lift)));
        else if (event == engine::TextFieldEvent::KeyboardClosed)
            panel->runAction(engine::MoveBy::create(0.2f, engine::Vec2(0, -lift)));
        if (onEvent) onEvent(sender, event);
    });
    return field;
}

void startIndicator(engine::Node* node) { ActivityIndicator::getInstance()->startAnimating(node); }

void stopIndicator() {
    if (ActivityIndicator::me) ActivityIndicator::me->stopAnimating();
}

bool isJsonReply(const std::string& reply) {
    rapidjson::Document doc = parseToJson(reply);
    // A reply of plain null parses but is still refused, while {} and [] pass.
    return !doc.HasParseError() && !doc.IsNull();
}
