// RewardClipPopup: the desktop's own reward clip, standing in for a video ad. A labelled panel
// counts down; when it has run to the end the player gets the video reward (InAppPurchase(9)).
// Skip, a tap outside or the back key close it without a reward.
#pragma once
#include "ui/PopupBase.h"

namespace engine {
class Label;
}

class RewardClipPopup : public PopupBase {
public:
    static constexpr int kRewardItemId = 9;

    // "showVideoAds": the clip over the running scene, as long as the platform's settings say.
    static void showOnRunningScene();
    static RewardClipPopup* createWithLayer(engine::Node* parent, float seconds);
    bool initWithLayer(engine::Node* parent, float seconds);

    void skip();
    float getRemaining() const { return fRemaining; }

protected:
    RewardClipPopup() = default;

private:
    void tick(float dt);

    float fRemaining = 0;
    engine::Label* lblCountdown = nullptr;
    engine::Node* barFill = nullptr;
    float fTotal = 0;
};
