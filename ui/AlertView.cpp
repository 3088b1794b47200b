// AlertView: message, OK / Cancel and the delegate's answer.
#include "ui/AlertView.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "ui/WidgetFactory.h"

namespace {

// A button whose picture is missing still works (newButton has logged the failure).
engine::MenuItem* makeButton(const std::string& image, float x, float y, ClickCallback callback) {
    engine::MenuItem* item = newButton(image, x, y, callback, true, SCALE_NONE);
    if (!item) {
        item = engine::MenuItem::create(std::move(callback));
        item->setContentSize(engine::Size(160, 70));
        item->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        item->setPosition(x, y);
    }
    return item;
}

}  // namespace

AlertView* AlertView::createWithLayer(engine::Node* parent, const std::string& message, int okTag,
                                      bool hasCancel, int cancelTag) {
    return engine::makeAutoreleased(new AlertView(), [&](AlertView* a) {
        return a->initWithLayer(parent, message, okTag, hasCancel, cancelTag);
    });
}

bool AlertView::initWithLayer(engine::Node* parent, const std::string& message, int okTag, bool hasCancel,
                              int cancelTag) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprAlert", 1000, true)) return false;
    szMessage = message;
    bHasCancel = hasCancel;
    nOkTag = okTag;
    nCancelTag = cancelTag;
    pDelegate = nullptr;

    lblMessage = newLabel(message, "Fonts/ROBOTO-BLACK.TTF", 30, 282, 276, panel, 1, SCALE_NONE);
    if (lblMessage) {
        lblMessage->setColor(engine::Color3B(115, 84, 36));
        lblMessage->setHorizontalAlignment(engine::TextHAlignment::Center);
        lblMessage->setVerticalAlignment(engine::TextVAlignment::Center);
        lblMessage->setDimensions(engine::Size(456, 0));
    }

    btnOk = makeButton("Images/Common/btnOk", hasCancel ? 395 : 282, 139,
                       [this](engine::MenuItem* sender) { onClick(sender, 1); });
    std::vector<engine::MenuItem*> items{btnOk};
    if (hasCancel) {
        btnCancel = makeButton("Images/Common/btnCancel", 176, 139,
                               [this](engine::MenuItem* sender) { onClick(sender, 2); });
        items.push_back(btnCancel);
    }
    engine::Menu* menu = engine::Menu::createWithItems(items);
    menu->setPosition(engine::Vec2(0, 0));
    panel->addChild(menu, 1);
    fitMessage();
    return true;
}

void AlertView::fitMessage() {
    if (!lblMessage) return;
    // The message stays centred on its point; a long one would grow over the buttons below it
    // (and past the panel's top edge), so it takes a smaller font, keeping its wrap width, and is
    // scaled down only when even the smallest readable size is too tall.
    const float gap = 8;
    float buttonsTop = btnOk->getPositionY() + btnOk->getContentSize().height / 2;
    float centre = lblMessage->getPositionY();
    float below = centre - buttonsTop - gap;
    float above = panel->getContentSize().height - 24 - centre;
    float room = 2 * std::min(below, above);
    if (room <= 0) return;
    for (int size = 28; lblMessage->getContentSize().height > room && size >= 20; size -= 2)
        lblMessage->setFontSize(static_cast<float>(size));
    float height = lblMessage->getContentSize().height;
    if (height > room) lblMessage->setScale(room / height);
}

void AlertView::leftJustify() {
    if (lblMessage) lblMessage->setHorizontalAlignment(engine::TextHAlignment::Left);
}

void AlertView::onClick(engine::MenuItem*, int tag) {
    AlertViewProtocol* delegate = pDelegate;
    int okTag = nOkTag;
    int cancelTag = nCancelTag;
    onCancel(false);  // may release this alert: only the copies above are used after it
    if (!delegate) return;
    if (tag == 1)
        delegate->onOk(okTag);
    else if (tag == 2)
        delegate->onCancel(cancelTag);
}
