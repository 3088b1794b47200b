// RewardClipPopup: the skippable reward clip of the desktop stand-in.
#include "platform/RewardClipPopup.h"

#include <cmath>
#include <string>

#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "platform/DesktopSettings.h"
#include "ui/WidgetFactory.h"

// Shows a timed clip as a popup and pays the reward only when the time has run out. The popup is
// built on the running scene and schedules tick(), which lowers the remaining time, updates bar
// and number, and at zero closes the popup and posts the purchase. skip() closes it without
// posting anything.
void RewardClipPopup::showOnRunningScene() {
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) {
        engine::log("Reward clip: no scene to show it on");
        return;
    }
    createWithLayer(scene, DesktopSettings::current().clipSeconds);
}

RewardClipPopup* RewardClipPopup::createWithLayer(engine::Node* parent, float seconds) {
    return engine::makeAutoreleased(new RewardClipPopup(),
                                    [&](RewardClipPopup* p) { return p->initWithLayer(parent, seconds); });
}

bool RewardClipPopup::initWithLayer(engine::Node* parent, float seconds) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 1500, true)) return false;
    // A zero or negative length becomes 0.1 s, so the division by fTotal in tick() is defined.
    fTotal = fRemaining = seconds > 0 ? seconds : 0.1f;
    engine::Size panelSize = panel->getContentSize();
    float cx = panelSize.width / 2;

    // A heading and, smaller below it, what the clip is: one line of both ran to the panel's edges.
    if (engine::Label* title = newLabel("Reward clip", "Fonts/ROBOTO-BLACK.TTF", 36, cx,
                                        panelSize.height * 0.78f, panel, 1, SCALE_NONE)) {
        title->setColor(engine::Color3B(115, 84, 36));
    }
    if (engine::Label* note = newLabel("Desktop test - no ad network", "Fonts/ROBOTO-BLACK.TTF", 24, cx,
                                       panelSize.height * 0.70f, panel, 1, SCALE_NONE)) {
        note->setColor(engine::Color3B(115, 84, 36));
    }
    lblCountdown = newLabel(std::to_string(static_cast<int>(std::ceil(fRemaining))), "Fonts/ROBOTO-BLACK.TTF",
                            60, cx, panelSize.height * 0.52f, panel, 1, SCALE_NONE);
    if (lblCountdown) lblCountdown->setColor(engine::Color3B(115, 84, 36));

    // A bar that fills while the clip runs.
    float barWidth = panelSize.width * 0.7f;
    auto* track = engine::LayerColor::create(engine::Color4B(60, 40, 20, 255), barWidth, 16);
    track->setPosition(cx - barWidth / 2, panelSize.height * 0.38f);
    panel->addChild(track, 1);
    barFill = engine::LayerColor::create(engine::Color4B(250, 200, 60, 255), barWidth, 16);
    barFill->setScaleX(0);
    // Scaling works from the anchor, so with the left edge fixed the fill grows to the right.
    barFill->setAnchorPoint(engine::Vec2(0, 0));
    track->addChild(barFill);

    engine::MenuItem* skipButton = newLabelButton(
        "Skip", "Fonts/ROBOTO-BLACK.TTF", 34, cx, panelSize.height * 0.2f,
        [this](engine::MenuItem*) { skip(); }, engine::Color3B(115, 84, 36), 1.0f);
    if (skipButton) {
        engine::Menu* menu = engine::Menu::createWithItems({skipButton});
        menu->setPosition(engine::Vec2(0, 0));
        panel->addChild(menu, 1);
    }
    // Ten steps a second keep the bar moving smoothly; the clip ends on the first step that finds
    // no time left.
    schedule([this](float dt) { tick(dt); }, "rewardClip", 0.1f);
    engine::log("Reward clip started: %.1f s", fTotal);
    return true;
}

void RewardClipPopup::tick(float dt) {
    fRemaining -= dt;
    // With 5 s in total and 2 s left the scale is 1 - 2/5 = 0.6. The last step may overshoot below
    // zero, so the scale is held at 1 there and the number below at 0. The number is rounded up:
    // 1.2 s left reads "2", and "0" appears only at the end.
    if (barFill) barFill->setScaleX(fRemaining <= 0 ? 1.0f : 1.0f - fRemaining / fTotal);
    if (lblCountdown)
        lblCountdown->setString(std::to_string(static_cast<int>(std::ceil(fRemaining > 0 ? fRemaining : 0))));
    if (fRemaining > 0) return;
    // Stops the timer before closing, so a further step cannot post the reward a second time.
    unschedule("rewardClip");
    engine::log("Reward clip watched to the end");
    onCancel(false);
    // Posted after the popup has been told to close; the item id is a class constant, so no member
    // of the popup is read at this point.
    BridgeCallbacks::postInAppPurchase(kRewardItemId);
}

void RewardClipPopup::skip() {
    engine::log("Reward clip skipped");
    onCancel(false);
}
