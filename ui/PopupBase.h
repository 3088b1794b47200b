// PopupBase: the base of every popup. A full-screen colour layer over the current scene with one
// centred panel image; opens with a bounce; closes on a tap outside the panel, the back key or one
// of its own buttons. Three counters shared by all popups make one back-key press close exactly
// one popup and keep the scene underneath from reacting to the same press.
#pragma once
#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class Sprite;
}

class PopupBase : public engine::LayerColor {
public:
    static PopupBase* createWithLayer(engine::Node* parent, const std::string& background, int zOrder,
                                      bool modal);
    bool initWithLayer(engine::Node* parent, const std::string& background, int zOrder, bool modal);

    // The opening bounce (0.75 s), applied to the panel.
    void animation(engine::Node* sprite);
    // Closes and removes the popup.
    void onCancel(bool byBackKey);
    // Resets the three counters.
    static void initPopupBase();

    void onEnter() override;
    void onExit() override;
    // Torn down with its scene (a game that ends under its quit alert): the count goes too.
    void cleanup() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // The panel every subclass puts its content on (panel pixel coordinates). Never null: when
    // the image cannot be loaded an empty node of the visible size stands in.
    engine::Node* getPanel() const { return panel; }
    bool isModal() const { return bModal; }

    static int TOTAL_POPUPS;
    static int CNT_POPUP;
    static bool REMOVE_BACK_KEY;

protected:
    PopupBase() = default;
    // True while the activity indicator takes the input this popup would otherwise act on. A
    // popup shown above the indicator (the desktop sign-in dialog) answers false.
    virtual bool isUnderIndicator() const;

    engine::Node* panel = nullptr;
    bool bModal = false;

private:
    bool bListening = false;
    bool bCounted = false;  // in TOTAL_POPUPS until onCancel or cleanup
};
