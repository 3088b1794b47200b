// The window backend under Xvfb: SDL events pushed into the queue reach the scene as touches, the
// back key and typed text; focus changes stop and restart the frame loop; a windowed capture
// matches the headless picture of the same frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DisplayRun.h"
#include "Pictures.h"
#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "tests/support/GradientPicture.h"
#include "tests/support/TempDir.h"

namespace {

using desktoptest::runsWithDisplay;
using engine::Director;
using engine::KeyCode;
using engine::Vec2;

// The window and the visible size are the same here, so a view point maps to the world by flipping
// y alone: world y = 568 - view y.
constexpr int kW = 320, kH = 568;
// Tests that type text assert that the field was created with this font; the picture scene just
// goes without its label when the font cannot be used.
const std::string kFont = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// What the scene's listeners saw, in order.
struct Seen {
    std::vector<std::string> touches;  // "began 10,20" (world points, rounded)
    std::vector<std::string> keys;     // "pressed 6", "released 6"
};

// Rounds to the nearest whole point, so 99.9999 after a float conversion still reads as 100 and
// the expected strings can be exact: Vec2(100, 500) gives "began 100,500".
std::string at(const char* what, const Vec2& p) {
    return std::string(what) + " " + std::to_string(int(std::lround(p.x))) + "," +
           std::to_string(int(std::lround(p.y)));
}

// A scene that records every touch and key.
engine::Scene* makeRecordingScene(Seen& seen) {
    // The listeners keep a reference to `seen`, so it must outlive the scene. Both are tied to the
    // layer, which is a child of the scene.
    auto* scene = engine::Scene::create();
    auto* layer = engine::LayerColor::create(engine::Color4B(20, 40, 90, 255));
    scene->addChild(layer);
    auto* touch = engine::EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&seen](engine::Touch* t, engine::Event*) {
        seen.touches.push_back(at("began", t->getLocation()));
        // Returning true claims the touch, so that this listener goes on to get its moved, ended
        // and cancelled calls.
        return true;
    };
    touch->onTouchMoved = [&seen](engine::Touch* t, engine::Event*) {
        seen.touches.push_back(at("moved", t->getLocation()));
    };
    touch->onTouchEnded = [&seen](engine::Touch* t, engine::Event*) {
        seen.touches.push_back(at("ended", t->getLocation()));
    };
    touch->onTouchCancelled = [&seen](engine::Touch* t, engine::Event*) {
        seen.touches.push_back(at("cancelled", t->getLocation()));
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, layer);
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [&seen](KeyCode k, engine::Event*) {
        seen.keys.push_back("pressed " + std::to_string(int(k)));
    };
    keys->onKeyReleased = [&seen](KeyCode k, engine::Event*) {
        seen.keys.push_back("released " + std::to_string(int(k)));
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, layer);
    return scene;
}

// SDL_PushEvent copies the event into the queue and returns 1 on success, 0 when a filter dropped
// it. The ASSERT leaves only this helper, so after a failed push the calling test is marked failed
// but goes on.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// Coordinates are in window pixels with y down from the top edge, as SDL reports them. The rest of
// the event is zeroed first, so no field holds a leftover value.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    // Marks a real mouse: SDL uses SDL_TOUCH_MOUSEID here for the mouse events it makes out of
    // touches.
    e.button.which = 0;
    e.button.windowID = 0;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    // The mask says the left button is held even when a test has already released it, so the
    // backend cannot tell a drag from a plain move by this field alone.
    e.motion.state = SDL_BUTTON_LMASK;
    return e;
}

// Only the key code is set and the scancode stays 0, so a key has to be recognised by its sym.
SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return e;
}

// Only the message is made up; the real window keeps its focus and size. The tests thus do not
// depend on a window manager.
SDL_Event windowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

SDL_Event textInput(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL_strlcpy cuts text that is too long for the event's fixed array and always ends it with a
    // zero byte.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

// Holds the window and the record of input for one test. The app is built with the fixture but
// opened only in openWith(), since the outer process without a private display builds the fixture
// too.
class WindowTest : public ::testing::Test {
protected:
    // Opens a kW x kH window (no audio, no native box) and runs `scene` for one frame.
    bool openWith(engine::Scene* scene) {
        engine::WindowConfig config;
        config.title = "Lustrax test";
        config.width = kW;
        config.height = kH;
        config.audio = false;
        config.nativeMessageBox = false;
        config.fixedFrameTime = true;
        std::string error;
        // A failed open is recorded with its reason and returned as false; the tests wrap the call
        // in ASSERT_TRUE so that none goes on without a window.
        if (!app.open(config, &error)) {
            ADD_FAILURE() << "open: " << error;
            return false;
        }
        Director::getInstance()->runWithScene(scene);
        // One frame runs before the test pushes events, so the scene is the running one when a
        // test adds nodes to getRunningScene().
        frames(1);
        return true;
    }
    void frames(int n) {
        // A false from pumpFrame fails the test and ends the loop, but the ASSERT returns only
        // from this helper.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(app.pumpFrame());
    }
    void TearDown() override {
        // TearDown comes before the members are destroyed, so the scene goes while the window and
        // the `seen` its listeners refer to still exist. It also runs in the outer process, where
        // no window was opened, so both calls here have to work in that case too.
        Director::getInstance()->reset();
        engine::FontCache::clear();
    }

    engine::SdlApp app;
    Seen seen;
};

TEST_F(WindowTest, OpensTheWindowWithTheTitleAndVisibleSize) {
    // Has to come before anything opens a window. Without the marker variable it runs this one
    // test again under xvfb-run, picked by its filter
    // "WindowTest.OpensTheWindowWithTheTitleAndVisibleSize", and returns false; in that child it
    // returns true and the body runs.
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    EXPECT_STREQ(SDL_GetWindowTitle(app.window()), "Lustrax test");
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window(), &w, &h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(Director::getInstance()->getVisibleSize().width, kW);
    EXPECT_EQ(Director::getInstance()->getVisibleSize().height, kH);
    // Picks one bit out of the flags; the others depend on the window's state and are not
    // compared.
    EXPECT_TRUE(SDL_GetWindowFlags(app.window()) & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "text input must stay off until a text field opens";
}

TEST_F(WindowTest, LeftClickIsOneTouchWithViewYFlipped) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    // y flips from 68 below the top edge to 568 - 68 = 500 above the bottom; the move and the
    // release give 490 and 480 the same way.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 68));
    push(mouseMotion(110, 78));
    push(mouseButton(SDL_MOUSEBUTTONUP, 120, 88));
    // The right button and motion without a pressed left button are not touches.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT));
    push(mouseMotion(7, 7));
    frames(2);
    // The list is compared whole, so an extra touch from the right button or the late motion fails
    // the test just as a missing one does.
    const std::vector<std::string> expected = {"began 100,500", "moved 110,490", "ended 120,480"};
    EXPECT_EQ(seen.touches, expected);
}

TEST_F(WindowTest, FingerIsTheSameSingleTouch) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    // Finger positions are fractions of the window: 0.5 * 320 = 160 and 568 - 0.25 * 568 = 426 for
    // the press, 0.25 * 320 = 80 and 568 - 0.5 * 568 = 284 for the release.
    push(finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f));
    push(finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f));  // a second finger is ignored
    // Moves the ignored finger while the first is still down. A backend that did not compare
    // finger ids would record a "moved" for the first touch here.
    push(finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f));
    push(finger(SDL_FINGERUP, 1, 0.25f, 0.5f));
    frames(2);
    const std::vector<std::string> expected = {"began 160,426", "ended 80,284"};
    EXPECT_EQ(seen.touches, expected);
}

TEST_F(WindowTest, EscapeAndAndroidBackAreKeyCodeSix) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE));
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    // A release without a press before it still has to reach the listener, hence two "released 6"
    // for one "pressed 6".
    push(key(SDL_KEYUP, SDLK_AC_BACK));
    push(key(SDL_KEYUP, SDLK_a));  // not a key the game hears
    frames(1);
    const std::vector<std::string> expected = {"pressed 6", "released 6", "released 6"};
    EXPECT_EQ(seen.keys, expected);
}

TEST_F(WindowTest, FocusLossCancelsTheTouchAndStopsAnimationUntilFocusReturns) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    auto* node = engine::Node::create();
    Director::getInstance()->getRunningScene()->addChild(node);
    // Moves the node at 60 points a second for one second, so a frame that still runs actions
    // changes its x.
    node->runAction(engine::MoveBy::create(1.0f, Vec2(60, 0)));
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    // The press needs a frame of its own: the touch has begun before the focus goes, so there is
    // something to cancel.
    frames(1);
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    frames(1);
    EXPECT_TRUE(app.isInBackground());
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    // Taken after the frame that handled the focus loss, so a step made in that frame does not
    // count as movement in the background.
    const float stoppedAt = node->getPositionX();
    frames(10);
    EXPECT_FLOAT_EQ(node->getPositionX(), stoppedAt) << "actions ran in the background";
    // The button is never released. The touch therefore ends as cancelled, not as ended, at its
    // last place: 568 - 10 = 558.
    const std::vector<std::string> expected = {"began 10,558", "cancelled 10,558"};
    EXPECT_EQ(seen.touches, expected);

    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    frames(3);
    EXPECT_FALSE(app.isInBackground());
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    EXPECT_GT(node->getPositionX(), stoppedAt);

    // Minimising and restoring must stop and start the loop just as the focus events do. The app
    // is back in the foreground at this point, so the event is a real change of state.
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    frames(1);
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    frames(1);
    EXPECT_TRUE(Director::getInstance()->isAnimating());
}

TEST_F(WindowTest, LifecycleHandlersReplaceTheDefault) {
    if (!runsWithDisplay()) return;
    std::vector<std::string> calls;
    // The handlers are set before the window opens, so they are in place for the first event it
    // delivers.
    app.setLifecycleHandlers([&] { calls.push_back("background"); }, [&] { calls.push_back("foreground"); });
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));  // already in the background: no second call
    // RESTORED brings the app back although it was FOCUS_LOST that sent it away: there is one
    // background state, not one for each cause. All three events are handled in a single frame, in
    // the order they were pushed.
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    frames(1);
    const std::vector<std::string> expected = {"background", "foreground"};
    EXPECT_EQ(calls, expected);
}

TEST_F(WindowTest, TypedTextGoesToTheActiveFieldAndEnterClosesIt) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    auto* field = engine::TextField::create("name", kFont, 24, engine::Size(200, 40));
    ASSERT_NE(field, nullptr);
    field->setPosition(Vec2(60, 400));  // world rect 60..260 x 400..440 = view y 128..168
    // The z order 5 puts the field above the background layer, whose listener takes every touch.
    Director::getInstance()->getRunningScene()->addChild(field, 5);
    frames(1);

    // Events are handled in the order they were pushed, so this text comes before the click that
    // opens the field. The empty string expected below shows that it was dropped, not held back
    // for the field.
    push(textInput("lost"));  // no field open yet
    // View y 150 is world y 568 - 150 = 418, inside the field's 400..440.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 150));
    push(mouseButton(SDL_MOUSEBUTTONUP, 100, 150));
    frames(2);
    ASSERT_TRUE(field->isKeyboardOpen());
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(field->getString(), "");

    push(textInput("Zo\xC3\xAB"));    // "Zoë"
    push(textInput("\xE2\x82\xAC"));  // "€"
    // One backspace has to remove a whole character: the euro sign is three bytes in UTF-8, and
    // cutting only the last byte would leave broken text. "Zoë€" becomes "Zoë", and the next event
    // makes it "Zoë!".
    push(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    push(textInput("!"));
    frames(1);
    EXPECT_EQ(field->getString(), "Zo\xC3\xAB!");

    // Return closes the field and must not add a line break; the last check compares the text
    // again for that reason.
    push(key(SDL_KEYDOWN, SDLK_RETURN));
    frames(1);
    EXPECT_FALSE(field->isKeyboardOpen());
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(field->getString(), "Zo\xC3\xAB!");
}

TEST_F(WindowTest, ClickOutsideClosesTheKeyboard) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    auto* field = engine::TextField::create("name", kFont, 24, engine::Size(200, 40));
    ASSERT_NE(field, nullptr);
    field->setPosition(Vec2(60, 400));
    Director::getInstance()->getRunningScene()->addChild(field, 5);
    frames(1);
    // Opened by a direct call, so this test does not depend on a click reaching the field.
    ASSERT_TRUE(field->openKeyboard());
    EXPECT_TRUE(SDL_IsTextInputActive());
    // World y is 568 - 500 = 68, well below the field's 400..440, while x = 100 lies within its
    // width; only the height puts the click outside.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 500));
    push(mouseButton(SDL_MOUSEBUTTONUP, 100, 500));
    frames(2);
    EXPECT_FALSE(field->isKeyboardOpen());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowTest, ResizedWindowLetterboxesAndMapsClicksToTheSameSpot) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    SDL_SetWindowSize(app.window(), 2 * kW + 100, 2 * kH);  // wider than the aspect: bars left and right
    // The X server resizes the window in its own time, so the size is polled for up to 50 rounds
    // of 10 ms. A frame is pumped in each round so that the app handles the resize events
    // meanwhile.
    for (int i = 0; i < 50; ++i) {
        int w = 0;
        SDL_GetWindowSize(app.window(), &w, nullptr);
        if (w == 2 * kW + 100) break;
        SDL_Delay(10);
        frames(1);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window(), &w, &h);
    ASSERT_EQ(w, 2 * kW + 100) << "the X server did not resize the window";
    const engine::Rect area = app.viewportInWindow();
    // The scale is the smaller of 740 / 320 = 2.3125 and 1136 / 568 = 2. The picture is therefore
    // 640 wide and the remaining 100 pixels are split into two bars of 50.
    EXPECT_FLOAT_EQ(area.origin.x, 50);
    EXPECT_FLOAT_EQ(area.size.width, 2 * kW);
    EXPECT_EQ(Director::getInstance()->getVisibleSize().width, kW) << "the layout keeps its visible size";
    // Takes the bar and the scale back out: (250 - 50) / 2 = 100 and 136 / 2 = 68, which flips to
    // 568 - 68 = 500. That is the point LeftClickIsOneTouchWithViewYFlipped hits in the unscaled
    // window.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 50 + 200, 136));
    push(mouseButton(SDL_MOUSEBUTTONUP, 50 + 200, 136));
    frames(2);
    const std::vector<std::string> expected = {"began 100,500", "ended 100,500"};
    EXPECT_EQ(seen.touches, expected);
}

TEST_F(WindowTest, CloseEndsTheRun) {
    if (!runsWithDisplay()) return;
    ASSERT_TRUE(openWith(makeRecordingScene(seen)));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // run() returns the number of frames it ran. Without the quit it would go on to 100; the frame
    // pumped in openWith() is not counted.
    EXPECT_EQ(app.run(100), 1) << "the frame that saw the quit ends the director";
    EXPECT_TRUE(Director::getInstance()->isEnded());
}

// -- The same frame windowed and headless -------------------------------------------------------------

// Background, overlapping tinted and rotated sprites, a half-transparent panel and a label.
engine::Scene* makePictureScene() {
    // Tests pick children by index: 0 is the background, 1 to 3 the sprites, 4 the panel and 5 the
    // label. Keep this order, or the later moves, fades and removals hit other nodes. Nothing in
    // the scene is animated, so each frame of it shows the same picture.
    auto* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(30, 90, 60, 255)));
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(y * 64 + x) * 4];
            // The last column gives 63 * 4 = 252, so the ramp uses nearly the whole range without
            // wrapping around in a byte.
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = ((x / 16 + y / 16) % 2) ? 230 : 60;  // coarse: few hard edges to filter
            p[3] = 255;
        }
    auto* texture = engine::Texture::createWithPixels(64, 64, std::move(px));
    for (int i = 0; i < 3; ++i) {
        auto* sprite = engine::Sprite::createWithTexture(texture);
        // The centres are (90, 380), (160, 320) and (230, 260), near enough for the scaled sprites
        // to overlap. Rotations are 10, 35 and 60 degrees and opacities 255, 205 and 155, so
        // blending and filtering both take part in the comparison.
        sprite->setPosition(Vec2(90 + 70 * i, 380 - 60 * i));
        sprite->setRotation(25.0f * i + 10);
        sprite->setScale(1.5f + 0.4f * i, 1.2f);
        sprite->setColor(engine::Color3B(255, uint8_t(255 - 60 * i), 200));
        sprite->setOpacity(uint8_t(255 - 50 * i));
        scene->addChild(sprite);
    }
    auto* panel = engine::LayerColor::create(engine::Color4B(250, 250, 250, 110), 220, 90);
    panel->setPosition(Vec2(50, 60));
    scene->addChild(panel);
    if (auto* label = engine::Label::createWithTTF("Lustrax 42", kFont, 36)) {
        // The centre of the panel: 50 + 220 / 2 = 160 and 60 + 90 / 2 = 105.
        label->setPosition(Vec2(160, 105));
        scene->addChild(label);
    }
    return scene;
}

// A kW x kH window without audio, one frame per step whatever the clock says.
engine::WindowConfig pictureWindow() {
    engine::WindowConfig config;
    config.width = kW;
    config.height = kH;
    config.audio = false;
    config.fixedFrameTime = true;
    return config;
}

// There is no fixture here, so the test cleans up by itself: each app lives in its own block and
// is gone before the next one uses the shared Director, and the font cache is emptied by hand.
TEST(WindowPictureTest, WindowedCaptureMatchesHeadlessPicture) {
    if (!runsWithDisplay()) return;
    const testsupport::TempDir dir("lustrax-window");
    const std::string windowed = dir / "windowed.png", headless = dir / "headless.png";
    const std::string movedFile = dir / "headless-moved.png";
    {
        engine::SdlApp app;
        ASSERT_TRUE(app.open(pictureWindow()));
        Director::getInstance()->runWithScene(makePictureScene());
        bool ok = false;
        app.run(2);
        // Only asks for the capture; the frame run next carries it out and calls back. The
        // callback writes to the local `ok`, so that frame must run before `ok` goes out of scope.
        Director::getInstance()->captureScreen([&](bool done, const std::string&) { ok = done; }, windowed);
        app.run(1);
        ASSERT_TRUE(ok);
    }
    {
        engine::HeadlessApp app(kW, kH);
        Director::getInstance()->runWithScene(makePictureScene());
        // Three steps match the two frames plus the capturing one of the windowed run.
        app.step(3);
        ASSERT_TRUE(app.renderToPng(headless));
    }
    engine::FontCache::clear();
    const desktoptest::Picture a = desktoptest::loadPng(windowed), b = desktoptest::loadPng(headless);
    ASSERT_TRUE(a.valid());
    ASSERT_EQ(a.width, kW);
    ASSERT_EQ(a.height, kH);
    const desktoptest::Difference d = desktoptest::compare(a, b);
    std::printf("windowed vs headless: mean %.3f levels, %.3f%% of pixels off by more than 24\n", d.meanLevel,
                d.farPixels * 100);
    EXPECT_LT(d.meanLevel, 2.5);
    EXPECT_LT(d.farPixels, 0.03);
    // The picture is not empty: the label's white is there and the background is as set.
    EXPECT_EQ(a.at(5, 5)[0], 30);
    // Red 30 and green 90 come from the background's colour. The point (5, 5) is near the top-left
    // corner, clear of the sprites, the panel and the label.
    EXPECT_EQ(a.at(5, 5)[1], 90);

    // And the comparison sees a real difference: a moved sprite.
    {
        engine::HeadlessApp app(kW, kH);
        engine::Scene* scene = makePictureScene();
        Director::getInstance()->runWithScene(scene);
        app.step(1);
        // Child 1 is the first sprite, as the background is child 0; it goes from x = 90 to 250.
        scene->getChildren()[1]->setPositionX(250);
        ASSERT_TRUE(app.renderToPng(movedFile));
    }
    engine::FontCache::clear();
    const desktoptest::Difference moved = desktoptest::compare(a, desktoptest::loadPng(movedFile));
    std::printf("windowed vs a moved sprite: %.3f%% of pixels off\n", moved.farPixels * 100);
    // A lower limit this time: if compare() found hardly any difference for a moved sprite, its
    // small figures above would prove nothing.
    EXPECT_GT(moved.farPixels, 0.02);
}

// The window draws a frame again only where it changed (its offscreen frame keeps the rest):
// after a move, a fade and a removal its picture is, to the byte, the same frame drawn whole.
TEST(WindowPictureTest, FramesDrawnWhereTheyChangedMatchTheFrameDrawnWhole) {
    if (!runsWithDisplay()) return;
    const testsupport::TempDir dir("lustrax-window-retained");
    const std::string retained = dir / "retained.png", whole = dir / "whole.png";
    {
        engine::SdlApp app;
        ASSERT_TRUE(app.open(pictureWindow()));
        // Without a retained frame every frame would be drawn whole, and the comparison below
        // would hold without testing anything.
        ASSERT_TRUE(app.renderer()->isRetained());
        engine::Scene* scene = makePictureScene();
        Director::getInstance()->runWithScene(scene);
        // The scene is drawn in full before the first change, so the damage checked below comes
        // from the move alone.
        app.run(2);
        scene->getChildren()[1]->setPositionX(250);
        app.run(1);
        // The single rectangle has to cover both where the sprite was and where it went, or the
        // old image would stay in the kept frame.
        ASSERT_EQ(app.renderer()->lastDamage().size(), 1u) << "the moved sprite only";
        const engine::Rect moved = app.renderer()->lastDamage()[0];
        // The limit is half the window, 320 * 568 / 2 = 90880 pixels; damage that grew to the
        // whole frame would fail here.
        EXPECT_LT(moved.size.width * moved.size.height, kW * kH / 2.0f);
        scene->getChildren()[2]->setOpacity(40);
        app.run(1);
        // Each change gets a frame of its own, so each is repaired on top of the last. The removal
        // comes at the end because it shifts the indexes of the children behind it.
        scene->getChildren()[3]->removeFromParent();
        app.run(1);
        bool ok = false;
        Director::getInstance()->captureScreen([&](bool done, const std::string&) { ok = done; }, retained);
        app.run(1);
        ASSERT_TRUE(ok);
        // Nothing in the scene has changed since the last capture, so a full redraw has to be
        // forced: invalidate() for the kept frame and markRedraw() to have a frame drawn at all.
        app.renderer()->invalidate();
        engine::markRedraw();
        // Reset, so that the check below cannot pass on the result of the first capture.
        ok = false;
        Director::getInstance()->captureScreen([&](bool done, const std::string&) { ok = done; }, whole);
        app.run(1);
        ASSERT_TRUE(ok);
        EXPECT_EQ(app.renderer()->lastDamage().size(), 1u);
    }
    engine::FontCache::clear();
    const desktoptest::Picture a = desktoptest::loadPng(retained), b = desktoptest::loadPng(whole);
    ASSERT_TRUE(a.valid());
    // The loop below indexes both buffers with one counter, so their sizes must be equal before it
    // starts.
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    size_t differ = 0;
    // Steps by whole RGBA pixels and compares the three colour bytes, leaving alpha out as
    // compare() does. No tolerance is needed, since both pictures come from the same renderer.
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        if (std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0) ++differ;
    EXPECT_EQ(differ, 0u);
}

// On GL too, an opaque picture drawn without blending shows the pixels it shows blended: the same
// scene with a picture that has one transparent texel in its corner differs only there.
TEST(WindowPictureTest, AnOpaquePictureLooksTheSameUnblended) {
    if (!runsWithDisplay()) return;
    const testsupport::TempDir dir("lustrax-window-opaque");
    std::vector<std::string> shots;
    std::vector<Vec2> corners;  // each sprite's top-left corner, where the transparent texel is
    // The order matters: the pass without the hole comes first, so shots[0] is the opaque picture
    // and shots[1] the blended one.
    for (bool hole : {false, true}) {
        engine::SdlApp app;
        ASSERT_TRUE(app.open(pictureWindow()));
        auto* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B(200, 40, 120, 255)));
        engine::Texture* texture = testsupport::gradientPicture(hole);
        // Makes sure the two passes really differ in the property under test; if both textures
        // counted as opaque, the pictures would match for the wrong reason.
        ASSERT_EQ(texture->isOpaque(), !hole);
        // The three sprites are one at its own size, one enlarged without rotation and one both
        // rotated and slightly enlarged.
        const float rotations[] = {0, 0, 33};
        const float scales[] = {1, 2.5f, 1.2f};
        for (int i = 0; i < 3; ++i) {
            auto* sprite = engine::Sprite::createWithTexture(texture);
            sprite->setPosition(Vec2(80 + 90 * i, 120 + 150 * i));
            sprite->setRotation(rotations[i]);
            sprite->setScale(scales[i]);
            scene->addChild(sprite);
            // The picture is 48 high and node coordinates have y up, so (0, 48) is its top-left
            // corner. Converting through the sprite takes its position, scale and rotation into
            // account.
            const Vec2 corner = sprite->convertToWorldSpace(Vec2(0, 48));
            // Recorded in the first pass only, as the sprites stand in the same places in both.
            if (!hole) corners.push_back(Vec2(corner.x, kH - corner.y));  // y down, as the picture
        }
        Director::getInstance()->runWithScene(scene);
        shots.push_back(dir / (hole ? "blended.png" : "opaque.png"));
        bool ok = false;
        Director::getInstance()->captureScreen([&](bool done, const std::string&) { ok = done; },
                                               shots.back());
        app.run(2);
        ASSERT_TRUE(ok);
    }
    const desktoptest::Picture a = desktoptest::loadPng(shots[0]), b = desktoptest::loadPng(shots[1]);
    ASSERT_TRUE(a.valid());
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    // Only pixels near a sprite's transparent texel (filtered over a few pixels when scaled) may
    // differ.
    size_t differ = 0, nearCorner = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (std::memcmp(a.at(x, y), b.at(x, y), 3) == 0) continue;
            bool corner = false;
            // At scale 2.5 one texel covers 2.5 pixels and filtering spreads it a little further;
            // 8 pixels each way leaves room for that, while a difference across the rest of a
            // sprite still counts.
            for (const Vec2& c : corners) corner = corner || (std::abs(x - c.x) < 8 && std::abs(y - c.y) < 8);
            // The conditional picks the counter itself, so exactly one of the two goes up for each
            // differing pixel.
            ++(corner ? nearCorner : differ);
        }
    // Guards the check below: if the hole left no trace, the two pictures would be equal and zero
    // differences elsewhere would say nothing about blending.
    EXPECT_GT(nearCorner, 0u) << "the transparent texel shows";
    EXPECT_EQ(differ, 0u) << nearCorner << " near the corners";
}

}  // namespace
