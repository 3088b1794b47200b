// ActivityIndicator: the one busy spinner. Dims the screen, turns a spinner in 30-degree steps and
// takes every touch while a request the player waits for is running. ActivityIndicator::me is
// non-null exactly while it is shown; popups and scenes consult it before reacting to input.
#pragma once
#include "engine/scene/Layer.h"

namespace engine {
class Sprite;
}

class ActivityIndicator : public engine::LayerColor {
public:
    static ActivityIndicator* me;

    // The instance, made first when there is none.
    static ActivityIndicator* getInstance();

    bool init() override;
    // Shows the indicator over `node` (z-order 2000).
    void startAnimating(engine::Node* node);
    // Hides and removes it and clears me.
    void stopAnimating();
    bool isAnimating() const { return bAnimating; }
    void updateVisibility();

    // Moves the spinner, not the dimmed layer.
    void setPosition(const engine::Vec2& position) override;

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

    engine::Sprite* getSpinner() const { return spinner; }

protected:
    ActivityIndicator() = default;
    ~ActivityIndicator() override;

private:
    engine::Sprite* spinner = nullptr;
    bool bAnimating = false;
    bool bHideWhenStopped = true;
    bool bListening = false;
};
