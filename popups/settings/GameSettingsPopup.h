// GameSettingsPopup: the sound effects switch, the switch for the notification that lives are
// full, close and sign-out. Each switch is stored as soon as it changes.
#pragma once
#include "ui/PopupBase.h"

namespace engine {
class Label;
class MenuItemToggle;
}  // namespace engine

class GameSettingsPopup : public PopupBase {
public:
    static GameSettingsPopup* createWithLayer(engine::Node* parent);
    bool initWithLayer(engine::Node* parent);

    // Tag 1 effects, 2 notification, 3 close, 4 sign out.
    void onClick(engine::Ref* sender, int tag);

    engine::MenuItemToggle* getEffectToggle() const { return tglEffect; }
    engine::MenuItemToggle* getNotificationToggle() const { return tglNotification; }

protected:
    GameSettingsPopup() = default;
    ~GameSettingsPopup() override = default;

private:
    void createContent();
    void createMenu();
    void signOut();

    engine::MenuItemToggle* tglEffect = nullptr;
    engine::MenuItemToggle* tglNotification = nullptr;
};
