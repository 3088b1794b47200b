// The help-page viewer: the web view's rectangle below the bar at both phone sizes, the page's
// URL, shown only once the slide-in has ended, removed by back, which leads to where the opener
// said (the sign-in scene, a topic screen); a later back elsewhere removes again and changes
// nothing; a viewer left before its page showed never shows it over the next screen.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "scenes/GoogleLoginScene.h"

using menutest::MenuFixture;

namespace {

// The first two values are the window's size, the other four the rectangle expected for the page,
// with y counted from the top.
struct ViewerCase {
    float width, height;
    int x, y, w, h;
};

class HtmlViewAtSize : public MenuFixture, public ::testing::WithParamInterface<ViewerCase> {
protected:
    HtmlViewAtSize() : MenuFixture(GetParam().width, GetParam().height) {}
};

TEST_P(HtmlViewAtSize, ThePageFillsTheScreenBelowTheBarOnceTheSlideHasEnded) {
    const ViewerCase c = GetParam();
    open<LegalScene>();
    // Pressing also runs 0.8 s of frames, so the slide is over and the rectangle has been handed
    // to the web view when its state is read.
    press(app->findByType<LegalScene>()->getButton(2));
    const DesktopWebView::State& view = DesktopWebView::state();
    ASSERT_TRUE(view.shown);
    EXPECT_EQ(view.url, "file:///android_asset/Html/help_Legal_TOS.html");
    EXPECT_EQ(view.x, c.x);
    EXPECT_EQ(view.y, c.y);
    EXPECT_EQ(view.width, c.w);
    EXPECT_EQ(view.height, c.h);
}

// The bar and the page scale with the height and are cut to whole points: 112 * 1920 / 1136 =
// 189.3 gives 189, and 1024 * 1920 / 1136 = 1730.7 gives 1730. Together they make 1919, one point
// short of the screen.
INSTANTIATE_TEST_SUITE_P(Sizes, HtmlViewAtSize,
                         ::testing::Values(ViewerCase{640, 1136, 0, 112, 640, 1024},
                                           ViewerCase{1080, 1920, 0, 189, 1080, 1730}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

class HtmlViewSceneTest : public MenuFixture {
protected:
    // Runs a single frame, so the slide has only begun and each test decides how far it gets.
    void openViewer(const char* page, int back) {
        HtmlViewScene::szURL = page;
        HtmlViewScene::eBack = back;
        app->director()->runWithScene(HtmlViewScene::createScene());
        app->step();
    }
};

TEST_F(HtmlViewSceneTest, ThePageWaitsForTheSlideIn) {
    openViewer("Html/help_Support_Bonus.html", BACK_SUPPORT);
    // The two checks lie on either side of the 0.5 s slide: at about 0.4 s the page must be
    // hidden, at about 0.6 s shown.
    app->advance(0.4f, 0.05f);
    EXPECT_FALSE(DesktopWebView::state().shown);
    app->advance(0.2f, 0.05f);
    EXPECT_TRUE(DesktopWebView::state().shown);
    EXPECT_EQ(DesktopWebView::state().url, "file:///android_asset/Html/help_Support_Bonus.html");
}

TEST_F(HtmlViewSceneTest, BackRemovesThePageAndLeadsWhereTheOpenerSaid) {
    struct Case {
        int back;
        bool (*isBack)(engine::Node*);
    };
    // Each destination comes with its own type check. The lambdas capture nothing, which lets them
    // be stored as plain function pointers.
    const Case cases[] = {
        {BACK_LOGIN, [](engine::Node* n) { return dynamic_cast<GoogleLoginScene*>(n) != nullptr; }},
        {BACK_SUPPORT, [](engine::Node* n) { return dynamic_cast<SupportScene*>(n) != nullptr; }},
        {BACK_LEGAL, [](engine::Node* n) { return dynamic_cast<LegalScene*>(n) != nullptr; }},
    };
    bool first = true;
    for (const Case& c : cases) {
        HtmlViewScene::szURL = "Html/help_Legal_Privacy.html";
        HtmlViewScene::eBack = c.back;
        // Only the first round starts the director; the later ones replace the screen that the
        // previous back led to.
        if (first)
            app->director()->runWithScene(HtmlViewScene::createScene());
        else
            app->director()->replaceScene(HtmlViewScene::createScene());
        first = false;
        app->advance(0.8f, 0.05f);
        ASSERT_TRUE(DesktopWebView::state().shown) << c.back;
        // The press includes the slide back, so the layer looked at afterwards belongs to the
        // destination and not to a transition.
        pressBack();
        EXPECT_FALSE(DesktopWebView::state().shown) << c.back;
        EXPECT_TRUE(c.isBack(shownLayer())) << c.back;
    }
}

TEST_F(HtmlViewSceneTest, TheSignInScenesPagesOpenInTheViewer) {
    app->director()->runWithScene(GoogleLoginScene::createScene());
    app->step();
    GoogleLoginScene* login = shown<GoogleLoginScene>();
    ASSERT_NE(login, nullptr);
    // The handler is called directly with a null sender, so it has to choose the page by the
    // number alone; 2 stands for the terms.
    login->onClick(nullptr, 2);
    app->advance(0.8f, 0.05f);
    EXPECT_NE(shown<HtmlViewScene>(), nullptr);
    EXPECT_EQ(HtmlViewScene::szURL, GoogleLoginScene::kTermsPage);
    EXPECT_EQ(NavigateView::eBack, BACK_LOGIN);
}

TEST_F(HtmlViewSceneTest, ALaterBackElsewhereRemovesAgainAndChangesNothing) {
    openViewer("Html/help_Learn_Tips.html", BACK_HELP);
    app->advance(0.8f, 0.05f);
    pressBack();
    ASSERT_NE(shown<HelpScene>(), nullptr);
    // Taken after the first back, which already removed the page. The back from the legal screen
    // must add exactly one removal although no page is up, and still lead to the help screen.
    const int removals = DesktopWebView::state().removals;
    press(shown<HelpScene>()->getButton(5));
    ASSERT_NE(shown<LegalScene>(), nullptr);
    pressBack();
    EXPECT_EQ(DesktopWebView::state().removals, removals + 1);
    EXPECT_FALSE(DesktopWebView::state().shown);
    EXPECT_NE(shown<HelpScene>(), nullptr);
}

TEST_F(HtmlViewSceneTest, AViewerLeftBeforeItsPageShowedNeverShowsIt) {
    openViewer("Html/help_Learn_Tips.html", BACK_HELP);
    // Only 0.1 s of the 0.5 s slide has run, so the page is still waiting to be shown when back is
    // pressed.
    app->advance(0.1f, 0.05f);
    pressBack();
    // Runs well past the moment at which the page would have appeared. If leaving did not cancel
    // the waiting page, it would now cover the help screen.
    app->advance(1.0f, 0.05f);
    EXPECT_FALSE(DesktopWebView::state().shown);
    EXPECT_NE(shown<HelpScene>(), nullptr);
}

}  // namespace
