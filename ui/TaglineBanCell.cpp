// TaglineBanCell: the name row and its selection.
#include "ui/TaglineBanCell.h"

#include "app/TextRules.h"
#include "engine/base/Log.h"
#include "engine/ui/Label.h"
#include "ui/FittedLabel.h"
#include "ui/ScrollMenu.h"
#include "ui/WidgetFactory.h"

// Builds a name row from a background button, a highlight and a label, and keeps one selection
// shared by the rows through this static pointer. A tap reaches onClick, which moves the pointer
// and switches the highlights through selectCell. The pointer does not own the row, so onExit and
// the destructor clear it, but only when it names the row that is going.
TaglineBanCell* TaglineBanCell::selectedCell = nullptr;

namespace {
const engine::Vec2 kCentre(320, 30);
}

TaglineBanCell* TaglineBanCell::createWithParent(engine::Node* parent, const std::string& name,
                                                 const engine::Vec2& position) {
    return engine::makeAutoreleased(new TaglineBanCell(), [&](TaglineBanCell* cell) {
        return cell->initWithParent(parent, name, position);
    });
}

TaglineBanCell::~TaglineBanCell() {
    if (selectedCell == this) selectedCell = nullptr;
}

void TaglineBanCell::onExit() {
    if (selectedCell == this) selectedCell = nullptr;
    engine::Sprite::onExit();
}

bool TaglineBanCell::initWithParent(engine::Node* parent, const std::string& name,
                                    const engine::Vec2& position) {
    if (!init()) return false;
    if (!setTexture(std::string("Images/Leaderboards/sprCell2.png")))
        engine::log("TaglineBanCell: no cell picture");
    setPosition(position);
    if (parent) parent->addChild(this, 1);
    // Keeps the name as given; only the label receives the result of shownName.
    szName = name;
    bSelected = false;

    sprClick = newSprite("Images/Leaderboards/sprCellClick2", kCentre.x, kCentre.y, this, -1, SCALE_NONE);
    if (sprClick) sprClick->setVisible(false);
    lblName = newFittedLabel(shownName(szName), 30, 30, 30, this, 1, engine::Color3B(0, 106, 211));
    if (lblName) {
        lblName->setAnchorPoint(engine::Vec2(0, 0.5f));
        // Leaves the 30 units of margin on the left free on the right too: 640 - 60 = 580.
        fitLabelWidth(lblName, 640 - 2 * 30);
    }

    engine::MenuItemImage* button = newButton(
        "Images/Leaderboards/sprCell2", kCentre.x, kCentre.y,
        [this](engine::MenuItem* item) { onClick(item); }, true, SCALE_NONE);
    if (button) {
        btnCell = button;
        ScrollMenu* menu = ScrollMenu::createWithItem(button);
        menu->setPosition(engine::Vec2(0, 0));
        addChild(menu, -2);
        // Button and highlight have negative z-orders and so lie behind the cell's own picture,
        // which would cover them. The button shows the same picture, so hiding this one loses
        // nothing.
        setOpacity(0);
    }
    return true;
}

void TaglineBanCell::selectCell(bool selected) {
    if (selected == bSelected) return;
    bSelected = selected;
    if (sprClick) sprClick->setVisible(selected);
}

void TaglineBanCell::onClick(engine::Ref*) {
    selectCell(true);
    // When the selected row is tapped again, this call switches off the row itself, so the last
    // selectCell is needed to switch it back on.
    if (selectedCell) selectedCell->selectCell(false);
    selectedCell = this;
    selectCell(true);
}
