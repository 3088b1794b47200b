// PopupBase, AlertView and ActivityIndicator on the headless backend: the three counters with one
// and two popups and other keys, outside taps, the opening bounce, the alert's buttons and
// delegate, and the indicator blocking input.
#include <gtest/gtest.h>

#include "PopupAssets.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/MenuItem.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/PopupBase.h"
#include "ui/WidgetFactory.h"

using popuptest::PopupFixture;

namespace {

// The base PopupFixture calls initPopupBase and clears the main queue when it is built and again
// when it is destroyed. PopupBase's counters are static, so without that a popup left open by one
// test would change the counts in the next.
class PopupTest : public ::testing::Test, public PopupFixture {
protected:
    // The picture is named without its extension; makeAssets writes it as sprDialog.png, 564 by
    // 600.
    PopupBase* open(int z = 100, bool modal = true) {
        return PopupBase::createWithLayer(layer, "Images/Common/sprDialog", z, modal);
    }
    // Looks at the scene instead of TOTAL_POPUPS, so it also finds the non-modal popups that the
    // counter leaves out, and alerts as well.
    size_t openPopups() const { return app.findAllByType<PopupBase>().size(); }
    // A world point inside / outside the centred panel.
    engine::Vec2 centre() const { return engine::Vec2(320, 568); }
    // At scale 1 a 564 wide panel centred on x = 320 starts at x = 38, so x = 5 is well outside
    // it.
    engine::Vec2 corner() const { return engine::Vec2(5, 5); }
};

TEST_F(PopupTest, OpeningCountsModalPopupsOnly) {
    engine::LogCapture log;
    // Set beforehand so that the check below proves opening a modal popup clears the flag; it
    // would otherwise pass on the starting value.
    PopupBase::REMOVE_BACK_KEY = true;
    PopupBase* modal = open();
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 1);
    EXPECT_FALSE(PopupBase::REMOVE_BACK_KEY);
    EXPECT_TRUE(log.contains("Popup Added: 1"));
    PopupBase* quiet = open(10, false);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 1);
    EXPECT_EQ(quiet->getOpacity(), 0);
    EXPECT_EQ(modal->getOpacity(), 128);
    EXPECT_EQ(modal->getLocalZOrder(), 100);
    EXPECT_EQ(quiet->getLocalZOrder(), 10);
}

TEST_F(PopupTest, OneBackPressClosesTheOnlyPopupAndNotTheScene) {
    open();
    app.step();
    app.pressBack();
    app.step();
    EXPECT_EQ(openPopups(), 0u);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
    EXPECT_EQ(PopupBase::CNT_POPUP, 0);
    // A popup that closes before the scene layer gets the key leaves TOTAL_POPUPS at 0, so the
    // layer's count check alone would let it act on the same press. REMOVE_BACK_KEY is the second
    // condition that holds it back.
    EXPECT_EQ(layer->backActions, 0) << "the press closed the popup only";
    EXPECT_FALSE(PopupBase::REMOVE_BACK_KEY) << "the scene handler clears it after looking";

    // Counts only because the flag was cleared after the first press; left set, it would swallow
    // this one too.
    app.pressBack();
    EXPECT_EQ(layer->backActions, 1) << "with no popup the scene acts";
}

TEST_F(PopupTest, TwoPopupsAndTheSceneOnOnePress) {
    open();
    open();
    app.step();
    app.pressBack();
    EXPECT_EQ(openPopups(), 1u);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 1);
    EXPECT_EQ(PopupBase::CNT_POPUP, 0);
    EXPECT_EQ(layer->backActions, 0) << "one press closes one popup, never the scene too";
    app.pressBack();
    EXPECT_EQ(openPopups(), 0u);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
    EXPECT_EQ(PopupBase::CNT_POPUP, 0);
    EXPECT_EQ(layer->backActions, 0);
    app.pressBack();
    EXPECT_EQ(layer->backActions, 1);
}

// With two popups the first key takes CNT_POPUP from 0 to 1 to 2. On the second key one popup
// reaches 3, which is TOTAL_POPUPS + 1 and wraps to 0, and the other counts on to 1.
TEST_F(PopupTest, OtherKeysAdvanceTheCounterOncePerPopup) {
    open();
    open();
    app.step();
    app.keyReleased(engine::KeyCode::Menu);
    app.step();
    EXPECT_EQ(openPopups(), 2u);
    EXPECT_EQ(PopupBase::CNT_POPUP, 2);
    app.keyReleased(engine::KeyCode::Menu);
    app.step();
    EXPECT_EQ(PopupBase::CNT_POPUP, 1) << "wraps to 0 at TOTAL_POPUPS + 1, then counts on";
    EXPECT_EQ(openPopups(), 2u);
}

TEST_F(PopupTest, ClosingWithAButtonResetsTheCounter) {
    PopupBase* first = open();
    open();
    app.step();
    app.keyReleased(engine::KeyCode::Menu);
    app.step();
    ASSERT_EQ(PopupBase::CNT_POPUP, 2);
    // No key is involved in this close, so the flag must stay false or the scene would ignore the
    // next back press. The counter stands at 2 here, which makes its reset visible.
    first->onCancel(false);
    EXPECT_EQ(PopupBase::CNT_POPUP, 0);
    EXPECT_FALSE(PopupBase::REMOVE_BACK_KEY);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 1);
}

// The popup was never counted, so an unconditional decrement would give -1. The scene layer acts
// only when TOTAL_POPUPS equals 0 and would then stop reacting to the back key.
TEST_F(PopupTest, ClosingANonModalPopupNeverGoesBelowZero) {
    engine::LogCapture log;
    PopupBase* quiet = open(10, false);
    app.step();
    quiet->onCancel(false);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
    EXPECT_TRUE(log.contains("Popup Removed: 0"));
}

TEST_F(PopupTest, NonModalPopupIgnoresTapsAndTheBackKey) {
    open(10, false);
    app.step();
    app.tap(corner());
    app.pressBack();
    EXPECT_EQ(openPopups(), 1u);
    // The popup is still open, but it is not in TOTAL_POPUPS, so the scene takes the key.
    EXPECT_EQ(layer->backActions, 1);
}

TEST_F(PopupTest, TapOutsideThePanelClosesInsideDoesNot) {
    open();
    app.step();
    // The inside tap comes first, while there is still a popup that it could wrongly close.
    app.tap(centre());
    EXPECT_EQ(openPopups(), 1u);
    app.tap(corner());
    EXPECT_EQ(openPopups(), 0u);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
    EXPECT_FALSE(PopupBase::REMOVE_BACK_KEY);
}

TEST_F(PopupTest, OpeningBounceEndsAtTheFittedScale) {
    PopupBase* popup = open();
    engine::Node* panel = popup->getPanel();
    EXPECT_FLOAT_EQ(panel->getScale(), 0);
    float fitted = getFitScale();
    // Steps of 2 ms keep each sample close to the turning points of the bounce, at 0.5, 0.6 and
    // 0.7 s; by 0.9 s the scale must be exact and no action left running.
    app.advance(0.5f, 0.002f);
    EXPECT_NEAR(panel->getScale(), fitted, 0.02f);
    app.advance(0.1f, 0.002f);
    EXPECT_NEAR(panel->getScale(), 0.9f * fitted, 0.02f);
    app.advance(0.1f, 0.002f);
    EXPECT_NEAR(panel->getScale(), 1.05f * fitted, 0.02f);
    app.advance(0.2f, 0.002f);
    EXPECT_FLOAT_EQ(panel->getScale(), fitted);
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);
}

// Both answers go into one list, so a test checks their order and their tags together.
class Delegate : public AlertViewProtocol {
public:
    void onOk(int tag) override { calls.push_back("ok " + std::to_string(tag)); }
    void onCancel(int tag) override { calls.push_back("cancel " + std::to_string(tag)); }
    std::vector<std::string> calls;
};

TEST_F(PopupTest, AlertButtonsArePlacedByTheCancelFlag) {
    AlertView* single = AlertView::createWithLayer(layer, "One", 1, false, -1);
    // 282 is half the 564 width of the alert picture: a lone OK button sits in the middle.
    EXPECT_EQ(single->getOkButton()->getPosition(), engine::Vec2(282, 139));
    EXPECT_EQ(single->getCancelButton(), nullptr);
    EXPECT_EQ(single->getLocalZOrder(), 1000);
    AlertView* both = AlertView::createWithLayer(layer, "Two", 1, true, -1);
    EXPECT_EQ(both->getOkButton()->getPosition(), engine::Vec2(395, 139));
    ASSERT_NE(both->getCancelButton(), nullptr);
    EXPECT_EQ(both->getCancelButton()->getPosition(), engine::Vec2(176, 139));
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 2);
}

TEST_F(PopupTest, AlertAnswersTheDelegateAfterItHasClosed) {
    Delegate delegate;
    AlertView* alert = AlertView::createWithLayer(layer, "Quit?", 1, true, -1);
    alert->setDelegate(&delegate);
    // The opening bounce is over by 0.9 s, so after a full second the button's world position no
    // longer moves between reading it and tapping it.
    app.advance(1.0f);
    // Press OK where it is drawn.
    engine::Vec2 ok = alert->getOkButton()->convertToWorldSpaceAR(engine::Vec2(0, 0));
    app.tap(ok);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"ok 1"}));
    EXPECT_EQ(openPopups(), 0u);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);

    AlertView* second = AlertView::createWithLayer(layer, "Quit?", 7, true, -1);
    second->setDelegate(&delegate);
    app.advance(1.0f);
    app.tap(second->getCancelButton()->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    // The list still holds the first alert's answer. Cancel reports its own tag, -1, and not the 7
    // given for OK.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"ok 1", "cancel -1"}));
}

// One alert for each way of closing; a cancel wrongly reported would show up as "cancel 2".
TEST_F(PopupTest, AlertClosedOutsideOrByBackCallsNoDelegate) {
    Delegate delegate;
    AlertView::createWithLayer(layer, "Hi", 1, true, 2)->setDelegate(&delegate);
    app.advance(1.0f);
    app.tap(corner());
    AlertView::createWithLayer(layer, "Hi", 1, true, 2)->setDelegate(&delegate);
    app.advance(1.0f);
    app.pressBack();
    EXPECT_EQ(openPopups(), 0u);
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(PopupTest, IndicatorBlocksTapsBackKeyAndButtons) {
    Delegate delegate;
    AlertView* alert = AlertView::createWithLayer(layer, "Wait", 1, false, 0);
    alert->setDelegate(&delegate);
    app.advance(1.0f);
    ActivityIndicator::getInstance()->startAnimating(alert);
    app.step();
    ASSERT_NE(ActivityIndicator::me, nullptr);
    EXPECT_EQ(ActivityIndicator::me->getLocalZOrder(), 2000);

    // Each of these three inputs would have an effect without the indicator: the outside tap and
    // the back key close the alert, and the button calls the delegate.
    app.tap(corner());
    app.pressBack();
    app.tap(alert->getOkButton()->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    EXPECT_EQ(openPopups(), 1u);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(layer->backActions, 0);

    ActivityIndicator::getInstance()->stopAnimating();
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    app.step();
    // The same tap that was ignored above now closes the alert, which shows that the indicator was
    // what blocked it.
    app.tap(corner());
    EXPECT_EQ(openPopups(), 0u);
}

TEST_F(PopupTest, IndicatorSpinsThirtyDegreesTenTimesASecond) {
    ActivityIndicator* indicator = ActivityIndicator::getInstance();
    indicator->startAnimating(layer);
    EXPECT_TRUE(indicator->isAnimating());
    engine::Sprite* spinner = indicator->getSpinner();
    EXPECT_EQ(spinner->getPosition(), engine::Vec2(320, 568));
    app.advance(1.2f, 0.01f);
    float turned = spinner->getRotation();
    // Ten turns of 30 degrees a second make 300 degrees a second, so 1.2 s gives 360. The
    // tolerance is one turn, for a tick that falls just before or after the end.
    EXPECT_NEAR(turned, 360.0f, 30.0f);
    // Stopping takes the indicator off its parent; this reference keeps it and its spinner alive
    // for the checks that follow.
    engine::RefPtr<ActivityIndicator> keep(indicator);
    indicator->stopAnimating();
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(indicator->getParent(), nullptr);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(ActivityIndicator::me, nullptr);
}

TEST_F(PopupTest, StopWithoutIndicatorChangesNothing) {
    ActivityIndicator::getInstance()->stopAnimating();
    EXPECT_EQ(ActivityIndicator::me, nullptr) << "an instance that was never shown is not on screen";
    app.step();
    EXPECT_EQ(ActivityIndicator::me, nullptr);
}

TEST_F(PopupTest, IndicatorGoesWithItsScreen) {
    engine::Layer* screen = engine::Layer::create();
    layer->addChild(screen);
    ActivityIndicator::getInstance()->startAnimating(screen);
    app.step();
    ASSERT_NE(ActivityIndicator::me, nullptr);
    screen->removeFromParent();
    // Nobody called stopAnimating here. If me stayed set after its parent had gone, the scene
    // layer would return early on every back press.
    EXPECT_EQ(ActivityIndicator::me, nullptr);
    app.step();
    app.pressBack();
    EXPECT_EQ(layer->backActions, 1) << "the scene reacts again";
}

}  // namespace
