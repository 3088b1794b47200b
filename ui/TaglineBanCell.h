// TaglineBanCell: one row of the tagline-ban list, the name of a player whose taglines are
// hidden. A tap selects it; one ban row at a time is selected.
#pragma once
#include <string>

#include "engine/math/Geometry.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Label;
class MenuItem;
}  // namespace engine

class TaglineBanCell : public engine::Sprite {
public:
    // The selected row, or null. A row that leaves the stage (or dies) while selected clears it:
    // a reply in flight may keep it alive for a while.
    static TaglineBanCell* selectedCell;

    static TaglineBanCell* createWithParent(engine::Node* parent, const std::string& name,
                                            const engine::Vec2& position);
    bool initWithParent(engine::Node* parent, const std::string& name, const engine::Vec2& position);

    void selectCell(bool selected);
    void onClick(engine::Ref* sender);
    void onExit() override;

    std::string szName;
    engine::Sprite* sprClick = nullptr;
    bool bSelected = false;

    engine::Label* getNameLabel() const { return lblName; }
    engine::MenuItem* getButton() const { return btnCell; }

protected:
    TaglineBanCell() = default;
    ~TaglineBanCell() override;

private:
    engine::Label* lblName = nullptr;
    engine::MenuItem* btnCell = nullptr;
};
