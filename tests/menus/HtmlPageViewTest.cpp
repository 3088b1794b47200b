// The desktop's web view: help pages laid out and drawn inside the game's window at the
// viewer's rectangle, scrolled by a drag and the wheel up to their ends, links to another page
// of the folder followed in the view, links that leave the game opened in the user's browser,
// links out of the asset folder refused, and the view gone with back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MenuFixture.h"
#include "engine/ui/HtmlView.h"
#include "platform/WebViewSurface.h"
#include "tests/support/TempDir.h"

using engine::HtmlView;
using menutest::MenuFixture;
namespace fs = std::filesystem;

namespace {

// Null when no view is up, and also when the surface shows something other than an HtmlView, so
// callers have to check the result.
HtmlView* shownView() { return dynamic_cast<HtmlView*>(WebViewSurface::view()); }

// The node's own rectangle, from its origin to its content size, goes through the whole chain of
// parents, so their offsets and scales are included.
engine::Rect worldBox(const engine::Node* node) {
    return node->getNodeToWorldTransform().apply(engine::Rect(engine::Vec2(), node->getContentSize()));
}

struct Rgb {
    int r, g, b;
};

// Whether a pixel near that colour lies in the box (world points, y up) of the picture.
bool colourIn(const std::vector<uint8_t>& rgba, int width, int height, const engine::Rect& box, Rgb c) {
    for (int y = int(box.getMinY()); y < int(box.getMaxY()); ++y) {
        for (int x = int(box.getMinX()); x < int(box.getMaxX()); ++x) {
            // The box may reach past the picture; such points are skipped, since they would index
            // outside the buffer.
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            // The rows are stored from the top while y counts from the bottom: in a picture 1136
            // high, y = 0 is row 1135. Each pixel takes four bytes.
            const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            // Each channel may be off by up to 39, which leaves room for smoothed glyph edges. For
            // the heading's red of 43 that accepts 4 to 82, so a white background does not match.
            if (std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40)
                return true;
        }
    }
    return false;
}

struct ViewerSize {
    float width, height;
};

class HtmlPageAtSize : public MenuFixture, public ::testing::WithParamInterface<ViewerSize> {
protected:
    // gtest sets the parameter before it builds the fixture, so the window can take its size from
    // it here.
    HtmlPageAtSize() : MenuFixture(GetParam().width, GetParam().height) {}

    HtmlView* openViewer(const std::string& page) {
        // The page and the way back are handed over through statics, so both are set before the
        // scene is created. The 0.8 s then outlast the slide, after which the page is shown.
        HtmlViewScene::szURL = page;
        HtmlViewScene::eBack = BACK_LEARN;
        app->director()->runWithScene(HtmlViewScene::createScene());
        app->advance(0.8f, 0.05f);
        return shownView();
    }
};

// Every help page: its heading laid out inside the view and drawn in the heading's blue, its
// text no wider than the view.
TEST_P(HtmlPageAtSize, EveryHelpPageShowsItsHeadingInsideTheRectangleBelowTheBar) {
    const ViewerSize size = GetParam();
    // The environment variable has to be set for the run; the folder's path is built from it
    // directly.
    const fs::path folder = fs::path(std::getenv("LUSTRAX_ASSET_DIR")) / "Html";
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        const std::string page = "Html/" + entry.path().filename().string();
        HtmlView* view = openViewer(page);
        ASSERT_NE(view, nullptr) << page;
        EXPECT_EQ(view->getPage(), page);
        const engine::Rect box = worldBox(view);
        // The bar takes 112 of 1136 design points. That puts its lower edge at 1024 on the small
        // screen and at about 1730.7 on the large one, where the view uses whole points; hence the
        // tolerance of 1.
        const float barBottom = size.height - 112 * size.height / 1136;
        EXPECT_NEAR(box.getMinX(), 0, 0.5f) << page;
        EXPECT_NEAR(box.size.width, size.width, 0.5f) << page;
        EXPECT_NEAR(box.getMaxY(), barBottom, 1.f) << page;
        EXPECT_NEAR(box.getMinY(), 0, 1.f) << page;

        const auto headings = view->find("h1");
        ASSERT_EQ(headings.size(), 1u) << page;
        EXPECT_FALSE(headings[0].text.empty()) << page;
        // Only the left and right ends are checked. Text below the lower edge is fine, as the page
        // scrolls, but it cannot be moved sideways.
        for (const auto& b : view->find("h1, h2, p, li")) {
            EXPECT_GE(b.x, 0) << page << ": " << b.text;
            EXPECT_LE(b.x + b.width, size.width) << page << ": " << b.text;
        }
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(app->renderPixels(w, h, rgba));
        // The layout counts y from the view's top downwards, the picture's points from the bottom.
        // A heading at y 10 with height 30 under an edge at 1024 gets its lower side at 1024 - 10
        // - 30 = 984.
        const engine::Rect heading(headings[0].x, barBottom - headings[0].y - headings[0].height,
                                   headings[0].width, headings[0].height);
        EXPECT_TRUE(colourIn(rgba, w, h, heading, {0x2b, 0x4f, 0xa8}))
            << page << ": the heading is not drawn";
        pressBack();
        EXPECT_EQ(shownView(), nullptr) << page << ": back leaves the view on the screen";
    }
    // The loop passes without a single check when the folder holds no pages; this count catches
    // that.
    EXPECT_GT(pages, 5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HtmlPageAtSize,
                         ::testing::Values(ViewerSize{640, 1136}, ViewerSize{1080, 1920}),
                         [](const auto& info) {
                             // Names the runs 640x1136 and 1080x1920. gtest takes only letters,
                             // digits and underscores in such names, so the sizes are written as
                             // whole numbers.
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

// A long page with links of every kind, in a folder of its own.
class HtmlPageLinksTest : public MenuFixture {
protected:
    HtmlPageLinksTest() {
        std::string body =
            "<h1>Long</h1><p id='next'><a href='next.html'>Next page</a></p>"
            "<p id='out'><a href='https://example.org/lustrax'>Out</a></p>"
            "<p id='up'><a href='../escape.html'>Up</a></p>";
        // The paragraphs make the page much longer than the view, while the links stay at its top
        // and can be tapped without scrolling.
        for (int i = 0; i < 80; ++i) body += "<p>Paragraph " + std::to_string(i) + "</p>";
        body += "<p id='last'>The end</p>";
        pages.write("long.html", "<html><head><link rel='stylesheet' href='style.css'/></head><body>" + body +
                                     "</body></html>");
        pages.write("style.css", "body { margin: 0; } p { margin: 10px; }");
        pages.write("next.html", "<html><body><h1>Next</h1></body></html>");
        // The pages lie in a temporary folder, so it has to be searched before the view can load
        // them by name.
        engine::FileUtils::addSearchPath(pages.path());
        // Set before the script is written, because the script's text contains this path. Each
        // call appends its first argument as one line, so the file lists the opened links in
        // order.
        opened = pages.path() + "/opened.txt";
        const std::string script =
            pages.write("browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
        fs::permissions(script, fs::perms::owner_all);
        // Replaces the do-nothing browser that the base fixture installed. The script needs the
        // execute permission given just above to be started.
        DesktopPlatform::setBrowserCommand(script);
        runPlainScene();
        // The rectangle counts from the top: it begins below the 112 points of the bar and fills
        // the remaining 1024.
        DesktopWebView::display(0, 112, 640, 1024);
        DesktopWebView::updateURL("file:///android_asset/long.html");
        app->step();
    }

    engine::Vec2 worldOf(const HtmlView::Box& b, float scroll) const {
        // Turns a box of the page into a point to tap. The view's top lies at 1024 in world
        // points, so a box at y 100 with height 20 and no scroll gives 1024 - 100 - 10 = 914. The
        // x stays 4 points from the left, on the link's first letters, because the paragraph is
        // far wider than its text.
        return engine::Vec2(b.x + 4, 1024 - (b.y - scroll) - b.height / 2);
    }

    testsupport::TempDir pages;
    std::string opened;
};

TEST_F(HtmlPageLinksTest, TheWheelAndADragScrollThePageAndStopAtItsEnds) {
    HtmlView* view = shownView();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->maxScroll(), 500) << "the page is longer than the view";
    // Touches use y from the bottom, the wheel y from the top, as the wheel test over the bar at y
    // 50 shows. Both names mean the same spot: 1136 - 500 = 636.
    const engine::Vec2 inside(320, 500), insideInView(320, 1136 - 500);

    app->director()->queueWheel(insideInView, -2);
    app->step();
    EXPECT_FLOAT_EQ(view->getScroll(), 2 * HtmlView::kWheelStep) << "the wheel down shows more of the page";
    // Five steps up from a scroll of two steps would end above the page, so the position has to
    // stop at 0.
    app->director()->queueWheel(insideInView, 5);
    app->step();
    EXPECT_FLOAT_EQ(view->getScroll(), 0) << "the wheel stops at the top";
    app->director()->queueWheel(engine::Vec2(320, 50), -2);
    app->step();
    EXPECT_FLOAT_EQ(view->getScroll(), 0) << "the wheel over the bar leaves the page";

    // Drag up by 300 points: the page follows the finger.
    app->touchBegan(inside);
    app->touchMoved(inside + engine::Vec2(0, 150));
    app->touchMoved(inside + engine::Vec2(0, 300));
    app->touchEnded(inside + engine::Vec2(0, 300));
    app->step();
    EXPECT_NEAR(view->getScroll(), 300, 1);
    // Ten drags of 800 points ask for far more than the page has left, so the last ones push
    // against its end.
    for (int i = 0; i < 10; ++i) {
        app->touchBegan(engine::Vec2(320, 100));
        app->touchMoved(engine::Vec2(320, 900));
        app->touchEnded(engine::Vec2(320, 900));
        app->step();
    }
    EXPECT_FLOAT_EQ(view->getScroll(), view->maxScroll()) << "a drag stops at the page's end";
    const auto last = view->find("#last");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_LE(last[0].y + last[0].height - view->getScroll(), 1024) << "the page's end is in the view";
    app->director()->queueWheel(insideInView, -50);
    app->step();
    EXPECT_FLOAT_EQ(view->getScroll(), view->maxScroll()) << "the wheel stops at the end";
}

TEST_F(HtmlPageLinksTest, LinksOpenPagesOfTheFolderInTheViewAndTheRestInTheBrowser) {
    HtmlView* view = shownView();
    ASSERT_NE(view, nullptr);
    // All three boxes are taken while the long page is shown unscrolled. The taps below rely on
    // those positions, and the link that changes the page comes last.
    const auto up = view->find("#up"), out = view->find("#out"), next = view->find("#next");
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(next.size(), 1u);

    app->tap(worldOf(up[0], 0));
    app->step();
    EXPECT_EQ(view->getPage(), "long.html") << "no page outside the folder";

    app->tap(worldOf(out[0], 0));
    app->step();
    EXPECT_EQ(view->getPage(), "long.html");
    std::string record;
    // The browser is a process of its own and writes its file some time after the tap. The file is
    // read again every 10 ms, for at most 5 seconds.
    for (int i = 0; i < 500 && record.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(opened);
        record.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Exactly one line: the address arrives unchanged and once, and the refused link tapped before
    // it was not passed to the browser.
    EXPECT_EQ(record, "https://example.org/lustrax\n");

    app->tap(worldOf(next[0], 0));
    app->step();
    EXPECT_EQ(view->getPage(), "next.html");
    ASSERT_EQ(view->find("h1").size(), 1u);
    EXPECT_EQ(view->find("h1")[0].text, "Next");
    EXPECT_FLOAT_EQ(view->getScroll(), 0);

    DesktopWebView::remove();
    EXPECT_EQ(shownView(), nullptr);
    EXPECT_EQ(app->findByType<HtmlView>(), nullptr) << "remove takes the view off the screen";
}

}  // namespace
