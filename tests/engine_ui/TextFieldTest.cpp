// Text field: opening and closing through taps, the text input hook, the character limit with
// multi-byte input, the delegate refusing steps, Enter closing the keyboard.
#include <gtest/gtest.h>

#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "tests/engine_ui/UiTest.h"

namespace {

using namespace engine;

// Answers the field's four questions from flags that start out permissive, so a test turns off
// only the step it wants refused. Text is recorded before the answer is given, so refused text
// shows up in the lists too.
struct Refuser : TextFieldDelegate {
    bool open = true, close = true, insert = true, remove = true;
    std::vector<std::string> offered, deleted;
    bool textFieldShouldOpen(TextField*) override { return open; }
    bool textFieldShouldClose(TextField*) override { return close; }
    bool textFieldShouldInsert(TextField*, const std::string& text) override {
        offered.push_back(text);
        return insert;
    }
    bool textFieldShouldDelete(TextField*, const std::string& text) override {
        deleted.push_back(text);
        return remove;
    }
};

class TextFieldTest : public uitest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The hook is static and captures this fixture, so it must not outlive it.
        TextField::setTextInputHook([this](bool on) { inputStates.push_back(on); });
        field = TextField::create("Set Your Tagline", uitest::kFont, 40, Size(470, 64));
        ASSERT_NE(field, nullptr);
        field->setMaxLength(20);
        field->setCursorEnabled(true);
        field->setTextColor(Color4B(255, 0, 0, 255));
        field->setAnchorPoint(Vec2(0.5f, 0));
        // With the anchor at half the width, the left edge is 320 - 470 / 2 = 85.
        field->setPosition(Vec2(320, 500));  // touch area x 85..555, y 500..564
        field->setDelegate(&delegate);
        field->setEventCallback([this](TextField*, TextFieldEvent e) { events.push_back(int(e)); });
        scene->addChild(field, 10);
        app->step();
    }
    void TearDown() override {
        // Cleared before the scene is torn down: a field that leaves the stage with its keyboard
        // open calls the hook, as a test below shows.
        TextField::setTextInputHook(nullptr);
        SceneTest::TearDown();
    }

    TextField* field = nullptr;
    Refuser delegate;
    // Event values in the order they arrive. The tests pin down 0 for opening, 1 for closing, 2
    // for inserted text and 4 for Enter, so renumbering TextFieldEvent breaks them.
    std::vector<int> events;
    std::vector<bool> inputStates;
};

TEST_F(TextFieldTest, TapInsideOpensTapOutsideCloses) {
    EXPECT_TRUE(field->isShowingPlaceholder());
    EXPECT_EQ(field->getLabel()->getString(), "Set Your Tagline");
    // Near the left edge of the 85..555 touch area, while the later tap at y 300 lies below the
    // field.
    app->tap(Vec2(100, 530));
    EXPECT_TRUE(field->isKeyboardOpen());
    EXPECT_EQ(TextField::getActive(), field);
    EXPECT_TRUE(field->isCursorShown());
    app->tap(Vec2(320, 300));
    EXPECT_FALSE(field->isKeyboardOpen());
    EXPECT_EQ(TextField::getActive(), nullptr);
    EXPECT_FALSE(field->isCursorShown());
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
    // One call per change: on when the keyboard opens, off when it closes.
    EXPECT_EQ(inputStates, (std::vector<bool>{true, false}));
}

TEST_F(TextFieldTest, MaximumLengthCountsCharacters) {
    ASSERT_TRUE(field->openKeyboard());
    // 19 two-byte letters, then a four-byte emoji and one more that does not fit.
    std::string text;
    for (int i = 0; i < 19; ++i) text += "\xC3\xA9";
    // These 19 letters take 38 bytes, so a limit of 20 counted in bytes would already cut them.
    EXPECT_TRUE(field->insertText(text));
    EXPECT_TRUE(
        field->insertText("\xF0\x9F\x98\x80"
                          "x"));
    EXPECT_EQ(field->getString(), text + "\xF0\x9F\x98\x80");
    EXPECT_FALSE(field->insertText("y"));  // a 21st character cannot be typed
    // Input is trimmed to the limit before the delegate sees it: it was offered the emoji without
    // the x. The y left nothing to offer, so the delegate was not asked again and no event
    // followed.
    EXPECT_EQ(delegate.offered.back(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(events, (std::vector<int>{0, 2, 2}));

    EXPECT_TRUE(field->deleteBackward());
    // One step back removes all four bytes of the emoji, and the delegate is told the whole
    // character.
    EXPECT_EQ(delegate.deleted.back(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(field->getString(), text);
    EXPECT_FALSE(field->isShowingPlaceholder());
    EXPECT_EQ(field->getLabel()->getString(), text);
}

TEST_F(TextFieldTest, ASecureFieldShowsOneBulletPerCharacter) {
    field->setSecure(true);
    EXPECT_EQ(field->getLabel()->getString(), "Set Your Tagline") << "the placeholder stays readable";
    ASSERT_TRUE(field->openKeyboard());
    // Five bytes but four characters, so four bullets. Only the label is masked; getString() keeps
    // returning the real text.
    EXPECT_TRUE(field->insertText("p\xC3\xA4ss"));
    EXPECT_EQ(field->getString(), "p\xC3\xA4ss");
    EXPECT_EQ(field->getLabel()->getString(), "\u2022\u2022\u2022\u2022");
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->getLabel()->getString(), "\u2022\u2022\u2022");
    // Turning the mask off redraws the label at once, without further typing.
    field->setSecure(false);
    EXPECT_EQ(field->getLabel()->getString(), "p\xC3\xA4s");
}

TEST_F(TextFieldTest, ShrinkToFitKeepsLongTextInsideTheField) {
    field->setShrinkToFit(true);
    // The fixture's limit of 20 would cut the long text; both pieces together have 57 characters.
    field->setMaxLength(80);
    ASSERT_TRUE(field->openKeyboard());
    EXPECT_TRUE(field->insertText("short"));
    EXPECT_FLOAT_EQ(field->getLabel()->getScale(), 1.0f) << "text that fits keeps its size";
    EXPECT_TRUE(field->insertText(" and then a great deal longer than the field is wide"));
    Label* label = field->getLabel();
    EXPECT_LT(label->getScale(), 1.0f);
    // The label's content size is unscaled, so the width on screen is size times scale. The extra
    // 0.5 allows for rounding.
    EXPECT_LE(label->getContentSize().width * label->getScale(), field->getContentSize().width + 0.5f);
    field->setString("");
    EXPECT_FLOAT_EQ(label->getScale(), 1.0f) << "the placeholder is shown as it is";
}

TEST_F(TextFieldTest, DelegateRefusalsChangeNothing) {
    delegate.open = false;
    app->tap(Vec2(320, 530));
    EXPECT_FALSE(field->isKeyboardOpen());
    // The delegate is asked first: a refused opening never reaches the input hook.
    EXPECT_TRUE(inputStates.empty());
    delegate.open = true;
    ASSERT_TRUE(field->openKeyboard());

    delegate.insert = false;
    EXPECT_FALSE(field->insertText("\xD0\x9F\xD1\x80"));
    EXPECT_EQ(field->getString(), "");
    delegate.insert = true;
    EXPECT_TRUE(field->insertText("ab"));
    delegate.remove = false;
    EXPECT_FALSE(field->deleteBackward());
    EXPECT_EQ(field->getString(), "ab");
    delegate.close = false;
    app->tap(Vec2(320, 100));
    EXPECT_TRUE(field->isKeyboardOpen());
    // Only the accepted opening and the accepted "ab" are reported; refused steps send no event.
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
}

TEST_F(TextFieldTest, EnterInsertsWhatCameBeforeItAndCloses) {
    ASSERT_TRUE(field->openKeyboard());
    // Returns true because "hi" went in, even though the line break then closed the field and the
    // rest was dropped.
    EXPECT_TRUE(field->insertText("hi\nignored"));
    EXPECT_EQ(field->getString(), "hi");
    EXPECT_FALSE(field->isKeyboardOpen());
    // The order matters to listeners: the text arrives first, then the closing, and Enter comes
    // last, when the keyboard is already free for another field.
    EXPECT_EQ(events, (std::vector<int>{0, 2, 1, 4})) << "then Enter, for a form to go on";
    // Closed: typing goes nowhere.
    EXPECT_FALSE(field->insertText("more"));
    EXPECT_EQ(field->getString(), "hi");
}

TEST_F(TextFieldTest, MalformedInputIsDropped) {
    ASSERT_TRUE(field->openKeyboard());
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xC3 escape. The lone lead byte and \xFF are dropped, and the valid b after the broken
    // sequence is kept.
    EXPECT_TRUE(
        field->insertText("a\xC3"
                          "b\xFF"));
    EXPECT_EQ(field->getString(), "ab");
    // Continuation bytes with no lead byte: nothing is left after cleaning, so the insert reports
    // false.
    EXPECT_FALSE(field->insertText("\x80\x80"));
}

TEST_F(TextFieldTest, LeavingTheStageReleasesTheKeyboard) {
    ASSERT_TRUE(field->openKeyboard());
    field->removeFromParent();
    // Only static state is checked from here on, since field may not survive its removal. The
    // active pointer must be cleared, or it would still name a field that is off the stage.
    EXPECT_EQ(TextField::getActive(), nullptr);
    EXPECT_EQ(inputStates, (std::vector<bool>{true, false}));
    app->step();
}

TEST_F(TextFieldTest, OpeningAnotherFieldMovesTheKeyboard) {
    TextField* other = TextField::create("Input name here!", uitest::kFont, 40, Size(470, 64));
    other->setPosition(Vec2(85, 800));
    scene->addChild(other);
    app->step();
    ASSERT_TRUE(field->openKeyboard());
    // One tap does both jobs, being outside the first field and inside the second. Whichever field
    // handles it first, closing the old one must not reset the active pointer to null once the new
    // one has taken it.
    app->tap(Vec2(100, 830));
    EXPECT_EQ(TextField::getActive(), other);
    EXPECT_FALSE(field->isKeyboardOpen());
}

}  // namespace
