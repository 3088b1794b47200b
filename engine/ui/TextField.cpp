// TextField: editing, the keyboard life cycle and the active-field routing.
#include "engine/ui/TextField.h"

#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"

namespace engine {

// The field that owns text input, shared by all fields: openKeyboard() sets it, detach() and the
// destructor clear it, and isKeyboardOpen() only compares against it, so two fields can't be open
// at once. It is a plain pointer that keeps nothing alive, so a field must take itself out before
// it goes.
TextField* TextField::active_ = nullptr;

namespace {
// Built on first use, so a hook can be set at any point of start-up. It stays empty until then,
// hence the test before each call.
std::function<void(bool)>& inputHook() {
    static std::function<void(bool)> hook;
    return hook;
}
constexpr char kBlinkKey[] = "TextField.blink";
}  // namespace

void TextField::setTextInputHook(std::function<void(bool)> hook) { inputHook() = std::move(hook); }

TextField* TextField::create(const std::string& placeholder, const std::string& fontFile, float fontSize,
                             const Size& touchSize) {
    return makeAutoreleased(
        new TextField, [&](TextField* t) { return t->init(placeholder, fontFile, fontSize, touchSize); });
}

bool TextField::init(const std::string& placeholder, const std::string& fontFile, float fontSize,
                     const Size& touchSize) {
    if (!Node::init()) return false;
    placeholder_ = placeholder;
    label_ = Label::createWithTTF("", fontFile, fontSize);
    if (!label_) return false;
    addChild(label_);
    const int lineHeight = FontCache::lineHeight(fontFile, static_cast<int>(fontSize));
    cursor_ = LayerColor::create(Color4B::WHITE, 2, float(lineHeight > 0 ? lineHeight : fontSize));
    cursor_->setVisible(false);
    addChild(cursor_, 1);

    listener_ = EventListenerTouchOneByOne::create();
    // Claims (and swallows) only touches inside; a touch elsewhere closes the keyboard and
    // goes on to whatever is there.
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        // Remembered for onTouchEnded: the keyboard opens only when both press and release are
        // inside, so dragging off the field does nothing.
        pressedInside_ = hitTest(t->getLocation());
        if (!pressedInside_) {
            // Closing runs the delegate and the callback, and either may release this field; the
            // extra reference holds it until the handler returns.
            RefPtr<TextField> keep(this);
            if (isKeyboardOpen()) closeKeyboard();
            return false;
        }
        return true;
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        if (pressedInside_ && hitTest(t->getLocation())) {
            RefPtr<TextField> keep(this);
            openKeyboard();
        }
        pressedInside_ = false;
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) { pressedInside_ = false; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                          this);

    setTouchSize(touchSize.width > 0 && touchSize.height > 0 ? touchSize : label_->getContentSize());
    refresh();
    return true;
}

TextField::~TextField() {
    // Clears the pointer directly rather than through detach(), which would also refresh the label
    // and cursor of a field being destroyed. The hook still hears false, so text input stops.
    if (active_ == this) {
        active_ = nullptr;
        if (inputHook()) inputHook()(false);
    }
}

void TextField::setTouchSize(const Size& size) {
    setContentSize(size);
    refresh();
}

void TextField::setHorizontalAlignment(TextHAlignment align) {
    align_ = align;
    refresh();
}

void TextField::setString(const std::string& text) {
    buffer_.setText(text);
    refresh();
}

void TextField::setPlaceholder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void TextField::setTextColor(const Color4B& color) {
    textColor_ = color;
    refresh();
}

void TextField::setPlaceholderColor(const Color4B& color) {
    placeholderColor_ = color;
    refresh();
}

void TextField::setCursorEnabled(bool on) {
    cursorEnabled_ = on;
    refresh();
}

bool TextField::isShowingPlaceholder() const { return buffer_.text().empty(); }

bool TextField::isCursorShown() const { return cursor_ && cursor_->isVisible(); }

void TextField::setSecure(bool on) {
    secure_ = on;
    refresh();
}

// Rebuilds the label, layout and cursor from the current state, so it can be called after any
// change and repeating it is harmless. The cursor is used unchecked once the label exists, so
// init() creates both before its first call.
void TextField::refresh() {
    if (!label_) return;
    const bool placeholder = isShowingPlaceholder();
    if (placeholder) {
        label_->setString(placeholder_);
    } else if (secure_) {
        std::string bullets;
        // Counts characters, not bytes: a two-byte "é" gives one bullet.
        for (size_t i = 0; i < buffer_.length(); ++i) bullets += "\u2022";
        label_->setString(bullets);
    } else {
        label_->setString(buffer_.text());
    }
    label_->setTextColor(placeholder ? placeholderColor_ : textColor_);
    const Size box = getContentSize();
    Size text = label_->getContentSize();
    // A text wider than the box is drawn smaller rather than past the field's edge.
    float scale = 1;
    // A text 300 wide in a box of 200 gets scale 2/3, and its width is then taken as 200 so that
    // the cursor lands at the drawn edge. A placeholder is not shrunk.
    if (shrinkToFit_ && !placeholder && text.width > box.width && box.width > 0)
        scale = box.width / text.width;
    label_->setScale(scale);
    text.width *= scale;
    float x = 0;
    float ax = 0;
    if (align_ == TextHAlignment::Center) {
        x = box.width / 2;
        ax = 0.5f;
    }
    if (align_ == TextHAlignment::Right) {
        x = box.width;
        ax = 1;
    }
    label_->setAnchorPoint(Vec2(ax, 0.5f));
    label_->setPosition(Vec2(x, box.height / 2));

    // The cursor stands after the typed text (before the placeholder), in the text's colour.
    const float textWidth = placeholder ? 0 : text.width;
    // Centred text 80 wide in a box of 200 has x = 100 and ax = 0.5, so left is 60 and the cursor
    // stands at 140. With a placeholder the width counts as 0 and the cursor stands at x itself.
    const float left = x - ax * (placeholder ? 0 : text.width);
    cursor_->setColor(Color3B(textColor_.r, textColor_.g, textColor_.b));
    cursor_->setPosition(Vec2(left + textWidth, (box.height - cursor_->getContentSize().height) / 2));
    const bool show = cursorEnabled_ && isKeyboardOpen();
    if (!show) {
        cursor_->setVisible(false);
        unschedule(kBlinkKey);
    } else if (!isScheduled(kBlinkKey)) {
        cursor_->setVisible(true);
        schedule([this](float dt) { blink(dt); }, kBlinkKey, 0.5f);
    }
}

void TextField::blink(float) { cursor_->setVisible(!cursor_->isVisible()); }

void TextField::emit(TextFieldEvent event) {
    if (callback_) {
        // The handler may release the field or set another callback; the reference and the copy
        // keep both alive until it returns.
        RefPtr<TextField> keep(this);
        EventCallback callback = callback_;
        callback(this, event);
    }
}

bool TextField::openKeyboard() {
    if (isKeyboardOpen()) return true;
    if (!isRunning()) return false;
    if (delegate_ && !delegate_->textFieldShouldOpen(this)) return false;
    // The previous field loses the keyboard without its delegate being asked and without a
    // KeyboardClosed event; the hook hears false, then true.
    if (active_) active_->detach();  // one field types at a time
    active_ = this;
    if (inputHook()) inputHook()(true);
    refresh();
    emit(TextFieldEvent::KeyboardOpened);
    return true;
}

bool TextField::closeKeyboard() {
    if (!isKeyboardOpen()) return false;
    if (delegate_ && !delegate_->textFieldShouldClose(this)) return false;
    // The field is already closed when the event goes out, so a handler can open another field
    // from it.
    detach();
    emit(TextFieldEvent::KeyboardClosed);
    return true;
}

void TextField::detach() {
    // Without this test, a field leaving the stage would shut the keyboard of another one.
    if (active_ != this) return;
    active_ = nullptr;
    if (inputHook()) inputHook()(false);
    refresh();
}

bool TextField::insertText(const std::string& utf8) {
    if (!isKeyboardOpen()) return false;
    RefPtr<TextField> keep(this);
    // Looked up in the raw input, because insertable() drops the line break and what follows.
    // "ab\ncd" inserts "ab", then closes; Enter is sent only if the delegate lets it close. A lone
    // "\n" can close the field and still return false.
    const bool enter = utf8.find_first_of("\r\n") != std::string::npos;
    const std::string text = buffer_.insertable(utf8);
    bool inserted = false;
    if (!text.empty() && (!delegate_ || delegate_->textFieldShouldInsert(this, text))) {
        buffer_.append(text);
        refresh();
        inserted = true;
        emit(TextFieldEvent::InsertText);
    }
    if (enter && closeKeyboard()) emit(TextFieldEvent::Enter);
    return inserted;
}

bool TextField::deleteBackward() {
    if (!isKeyboardOpen() || buffer_.text().empty()) return false;
    // Asked before the removal, while the buffer still holds the character the delegate is shown.
    if (delegate_ && !delegate_->textFieldShouldDelete(this, buffer_.lastChar())) return false;
    buffer_.removeLast();
    refresh();
    emit(TextFieldEvent::DeleteBackward);
    return true;
}

// No KeyboardClosed event is sent on this path.
void TextField::onExit() {
    // Leaving the stage drops the keyboard without asking anyone: the screen is going away.
    detach();
    Node::onExit();
}

}  // namespace engine
