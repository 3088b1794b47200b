// TextField: a single-line text input. A tap inside its touch area opens the "keyboard" (the
// field becomes the active one and the backend starts text input), a tap elsewhere closes it.
// The backend feeds typed text with insertText(utf8) and deleteBackward(); a line break
// (Enter) closes the keyboard. A delegate may refuse each step; the event callback hears what
// happened.
#pragma once
#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Node.h"
#include "engine/ui/TextEditBuffer.h"
#include "engine/ui/TextRaster.h"

namespace engine {

class Label;
class LayerColor;
class TextField;

// Values as the game's handlers number them. Enter: a line break closed the keyboard (after
// KeyboardClosed), so a form can go on to its next field or send itself.
enum class TextFieldEvent {
    KeyboardOpened = 0,
    KeyboardClosed = 1,
    InsertText = 2,
    DeleteBackward = 3,
    Enter = 4
};

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Return false to refuse.
    virtual bool textFieldShouldOpen(TextField*) { return true; }
    virtual bool textFieldShouldClose(TextField*) { return true; }
    // `text` is what would be appended (already cut to the maximum length).
    virtual bool textFieldShouldInsert(TextField*, const std::string& text) {
        (void)text;
        return true;
    }
    virtual bool textFieldShouldDelete(TextField*, const std::string& deleted) {
        (void)deleted;
        return true;
    }
};

class TextField : public Node {
public:
    using EventCallback = std::function<void(TextField*, TextFieldEvent)>;

    static TextField* create(const std::string& placeholder, const std::string& fontFile, float fontSize,
                             const Size& touchSize = Size(0, 0));
    bool init(const std::string& placeholder, const std::string& fontFile, float fontSize,
              const Size& touchSize);

    // Content size is the touch area; the text sits centred vertically, aligned horizontally.
    void setTouchSize(const Size& size);
    void setHorizontalAlignment(TextHAlignment align);
    void setString(const std::string& text);
    const std::string& getString() const { return buffer_.text(); }
    void setPlaceholder(const std::string& text);
    const std::string& getPlaceholder() const { return placeholder_; }
    void setTextColor(const Color4B& color);
    void setPlaceholderColor(const Color4B& color);
    // In characters; 0 = no limit.
    void setMaxLength(size_t chars) {
        buffer_.setMaxLength(chars);
        refresh();
    }
    size_t getMaxLength() const { return buffer_.maxLength(); }
    void setCursorEnabled(bool on);
    // A secure field (a password) shows one bullet per character instead of the text.
    void setSecure(bool on);
    bool isSecure() const { return secure_; }
    // Typed text wider than the field is scaled down to fit it (off by default).
    void setShrinkToFit(bool on) {
        shrinkToFit_ = on;
        refresh();
    }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
    void setEventCallback(EventCallback callback) { callback_ = std::move(callback); }

    // False when refused (or not on stage).
    bool openKeyboard();
    bool closeKeyboard();
    bool isKeyboardOpen() const { return active_ == this; }
    // Typed text; ignored unless the keyboard is open. Returns whether anything was inserted.
    bool insertText(const std::string& utf8);
    bool deleteBackward();

    Label* getLabel() const { return label_; }
    bool isShowingPlaceholder() const;
    bool isCursorShown() const;

    // The field the keyboard types into, if any; the window backend routes text input here.
    static TextField* getActive() { return active_; }
    // Called with true when a field opens and false when it closes (start/stop text input).
    static void setTextInputHook(std::function<void(bool)> hook);

    void onExit() override;

protected:
    TextField() = default;
    ~TextField() override;

private:
    void refresh();
    void emit(TextFieldEvent event);
    void blink(float dt);
    void detach();

    static TextField* active_;

    TextEditBuffer buffer_;
    std::string placeholder_;
    Label* label_ = nullptr;        // child
    LayerColor* cursor_ = nullptr;  // child
    RefPtr<EventListenerTouchOneByOne> listener_;
    TextFieldDelegate* delegate_ = nullptr;
    EventCallback callback_;
    Color4B textColor_ = Color4B::WHITE;
    Color4B placeholderColor_{166, 166, 166, 255};
    TextHAlignment align_ = TextHAlignment::Left;
    bool cursorEnabled_ = false;
    bool pressedInside_ = false;
    bool secure_ = false;
    bool shrinkToFit_ = false;
};

}  // namespace engine
