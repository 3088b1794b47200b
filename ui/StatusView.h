// StatusView: the small bar showing one of the player's counters (gold, gems or lives) with its
// icon and, unless read-only, a "+" that opens the shop selling it. The lives bar also shows the
// time to the next life. Others reach the newest bar of each type through getGoldView(),
// getGemView() and getLifeView() (null when there is none).
#pragma once
#include <string>

#include "engine/math/Geometry.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Label;
class MenuItem;
}  // namespace engine

enum StatusViewType {
    STATUS_GOLD = 0,
    STATUS_GEM = 1,
    STATUS_LIFE = 2,
};

class StatusView : public engine::Sprite {
public:
    // Builds the bar, adds it to parent at z-order 11 and returns it.
    static StatusView* createWithLayer(engine::Node* parent, StatusViewType type,
                                       const engine::Vec2& position, bool readOnly);
    bool initWithLayer(engine::Node* parent, StatusViewType type, const engine::Vec2& position,
                       bool readOnly);

    // Gold and gems: "%d". Lives: "FULL" at exactly 5, else "%d/5"; the countdown shows below
    // 5 only; then the player record is saved.
    void updateAmount(int amount);
    // The lives countdown ("%02d:%02d").
    void updateTime(const std::string& text);
    void displayTime(bool visible);
    // Both buttons of the bar; the tag is the bar's type. Opens the shop of this counter.
    void onClick(engine::Ref* sender, int tag);

    static StatusView* getGoldView() { return goldView; }
    static StatusView* getGemView() { return gemView; }
    static StatusView* getLifeView() { return lifeView; }

    StatusViewType getType() const { return nType; }
    bool isReadOnly() const { return bReadOnly; }
    engine::Label* getAmountLabel() const { return lblAmount; }
    engine::Label* getTimeLabel() const { return lblTime; }
    engine::MenuItem* getAddButton() const { return btnAdd; }

    ~StatusView() override;

protected:
    StatusView() = default;

private:
    static StatusView*& pointerOf(StatusViewType type);

    StatusViewType nType = STATUS_GOLD;
    engine::Label* lblAmount = nullptr;
    engine::Label* lblTime = nullptr;
    engine::MenuItem* btnAdd = nullptr;
    bool bReadOnly = false;

    static StatusView* goldView;
    static StatusView* gemView;
    static StatusView* lifeView;
};
