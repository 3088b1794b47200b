// SignInDialog: the fields, the two ways to send them and closing.
#include "platform/SignInDialog.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TextField.h"
#include "ui/WidgetFactory.h"

namespace {

// Builds the sign-in form and passes checked input to a submit handler, leaving the request itself
// to the owner. Buttons and the Enter key both lead to submit(), which validates, marks the dialog
// busy and calls the handler. The owner then either calls close(), or shows a message and lifts
// the busy state for another try. bClosed separates an answered dialog from an abandoned one:
// onExit() calls the cancel handler only if close() has not run.
const char* const kFont = "Fonts/ROBOTO-BLACK.TTF";
const char* const kFieldFont = "Fonts/ROBOTO-REGULAR.TTF";
const engine::Color3B kText(115, 84, 36);
const engine::Color4B kTyped(50, 36, 16, 255);
const engine::Color3B kWarning(170, 40, 30);
// Panel pixels of "Images/Common/sprDialog" (575 x 640), from its bottom edge.
const float kFieldWidth = 470, kFieldHeight = 50;

// Strips spaces and tabs at both ends; text of nothing else becomes "", which submit() then treats
// as missing.
std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t");
    // For "  Ann " begin is 2 and end is 4, so 3 characters are kept.
    return text.substr(begin, end - begin + 1);
}

}  // namespace

SignInDialog* SignInDialog::createWithLayer(engine::Node* parent, const std::string& name,
                                            const std::string& email, const std::string& note) {
    return engine::makeAutoreleased(
        new SignInDialog(), [&](SignInDialog* d) { return d->initWithLayer(parent, name, email, note); });
}

bool SignInDialog::initWithLayer(engine::Node* parent, const std::string& name, const std::string& email,
                                 const std::string& note) {
    // The base may put the popup on stage during this call, so everything that onEnter() touches
    // has to cope with fields that are still null.
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", kZOrder, true)) return false;
    setName("SignInDialog");
    engine::Size size = panel->getContentSize();
    float cx = size.width / 2;

    if (engine::Label* title =
            newLabel("Your Lustrax account", kFont, 34, cx, size.height - 55, panel, 1, SCALE_NONE)) {
        title->setName("SignInTitle");
        title->setColor(kText);
    }
    txtName = addField("Name", "1 to 24 characters", size.height - 165);
    txtEmail = addField("E-mail", "you@example.org", size.height - 260);
    txtPassword = addField("Password", "at least 8 characters", size.height - 355);
    if (txtName) {
        txtName->setMaxLength(24);
        txtName->setString(name);
    }
    if (txtEmail) {
        txtEmail->setMaxLength(120);
        txtEmail->setString(email);
    }
    if (txtPassword) {
        txtPassword->setMaxLength(128);
        txtPassword->setSecure(true);
    }
    // Enter goes on to the next field; in the password it signs in.
    engine::TextField* order[] = {txtName, txtEmail, txtPassword};
    for (int i = 0; i < 3; ++i) {
        if (!order[i]) continue;
        // Null for the password field, which is how the callback knows to submit. The callback
        // copies this pointer because the array is gone once this method returns.
        engine::TextField* next = i < 2 ? order[i + 1] : nullptr;
        order[i]->setEventCallback([this, next](engine::TextField*, engine::TextFieldEvent event) {
            if (event != engine::TextFieldEvent::Enter) return;
            if (next)
                next->openKeyboard();
            else
                submit(false);
        });
    }

    // A single space stands for "no message" in the label; getMessage() turns it back into an
    // empty string.
    lblMessage = newLabel(note.empty() ? " " : note, kFieldFont, 22, cx, 175, panel, 1, SCALE_NONE);
    if (lblMessage) {
        lblMessage->setName("SignInMessage");
        lblMessage->setColor(kWarning);
        lblMessage->setHorizontalAlignment(engine::TextHAlignment::Center);
        // Wraps long messages with 40 units free on either side of the panel.
        lblMessage->setDimensions(engine::Size(size.width - 80, 0));
    }

    btnCreate = newButton(
        "Images/RegisterUser/btnCreateAccount", cx - 135, 80,
        [this](engine::MenuItem*) {
            playEffect("Sound/action_click.mp3");
            submit(true);
        },
        true, SCALE_NONE);
    btnSignIn = newButton(
        "Images/RegisterUser/btnSignIn", cx + 135, 80,
        [this](engine::MenuItem*) {
            playEffect("Sound/action_click.mp3");
            submit(false);
        },
        true, SCALE_NONE);
    btnClose = newButton(
        "Images/Shop/btn_close", size.width - 38, size.height - 38, [this](engine::MenuItem*) { cancel(); },
        true, SCALE_NONE);
    std::vector<engine::MenuItem*> items;
    for (engine::MenuItem* item : {btnCreate, btnSignIn, btnClose}) {
        // Buttons that could not be created are left out, so the menu receives no null items.
        if (item) items.push_back(item);
    }
    if (btnCreate) btnCreate->setName("CreateAccount");
    if (btnSignIn) btnSignIn->setName("SignIn");
    if (btnClose) btnClose->setName("CloseSignIn");
    engine::Menu* menu = engine::Menu::createWithItems(items);
    menu->setPosition(engine::Vec2(0, 0));
    panel->addChild(menu, 2);
    // Already on stage when the parent was (onEnter ran before the fields existed).
    if (isRunning()) focusFirstEmptyField();
    return true;
}

// Here y is the middle of the input field: the caption sits 45 above it and the separator 50/2 + 2
// = 27 below. On a 575-wide panel the caption starts at (575 - 470) / 2 = 52.5. Returns null when
// the field cannot be created, and the callers check for that.
engine::TextField* SignInDialog::addField(const std::string& caption, const std::string& placeholder,
                                          float y) {
    engine::Size size = panel->getContentSize();
    float left = (size.width - kFieldWidth) / 2;
    if (engine::Label* label = newLabel(caption, kFont, 24, left, y + 45, panel, 1, SCALE_NONE)) {
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setColor(kText);
    }
    engine::TextField* field =
        engine::TextField::create(placeholder, kFieldFont, 30, engine::Size(kFieldWidth, kFieldHeight));
    if (!field) return nullptr;
    field->setName(caption + "Field");
    field->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    field->setPosition(size.width / 2, y);
    field->setTextColor(kTyped);
    field->setCursorEnabled(true);
    field->setShrinkToFit(true);
    panel->addChild(field, 1);
    newSprite("Images/RegisterUser/sprSeparate", size.width / 2, y - kFieldHeight / 2 - 2, panel, 1,
              SCALE_NONE);
    return field;
}

// To be called after creation and before the player can send anything, since both handlers start
// out empty and an empty one is skipped.
void SignInDialog::setHandlers(SubmitHandler submit, CancelHandler cancelled) {
    onSubmit = std::move(submit);
    onCancelled = std::move(cancelled);
}

void SignInDialog::submit(bool create) {
    // The busy check also covers Enter in the password field, which reaches this method without
    // passing through the disabled buttons.
    if (bBusy || bClosed || !txtName || !txtEmail || !txtPassword) return;
    std::string name = trimmed(txtName->getString());
    std::string email = trimmed(txtEmail->getString());
    // Taken as typed, unlike name and e-mail, because spaces may be part of a password.
    const std::string& password = txtPassword->getString();
    if (name.empty()) {
        showMessage("Please enter your name.");
        return;
    }
    // Only the presence of "@" is tested here; " a@b " passes as "a@b".
    if (email.find('@') == std::string::npos) {
        showMessage("Please enter your e-mail address.");
        return;
    }
    if (password.size() < 8) {
        showMessage("The password needs at least 8 characters.");
        return;
    }
    if (engine::TextField* active = engine::TextField::getActive()) active->closeKeyboard();
    // Busy state and progress text are set before the handler runs, so a handler that answers at
    // once can replace both without being overwritten afterwards.
    setBusy(true);
    showMessage(create ? "Creating your account..." : "Signing in...");
    if (onSubmit) onSubmit(name, email, password, create);
}

void SignInDialog::cancel() {
    if (bClosed) return;
    engine::log("Sign-in dialog closed without signing in");
    // bClosed is deliberately still false here, otherwise onExit() would take the dialog as
    // answered and stay silent.
    onCancel(false);  // onExit tells the handler
}

void SignInDialog::close() {
    if (bClosed) return;
    // Set before the popup leaves the stage, so onExit() does not report a cancelled sign-in.
    bClosed = true;
    onCancel(false);
}

void SignInDialog::onEnter() {
    PopupBase::onEnter();
    focusFirstEmptyField();
}

void SignInDialog::focusFirstEmptyField() {
    // The first field still empty is where typing starts.
    for (engine::TextField* field : {txtName, txtEmail, txtPassword}) {
        // With name and e-mail prefilled from an earlier attempt, typing starts in the password.
        // If no field is empty, no keyboard is opened.
        if (field && field->getString().empty()) {
            field->openKeyboard();
            break;
        }
    }
}

void SignInDialog::onExit() {
    // Closed by the player (or its screen went away) before an answer: the sign-in is off.
    if (!bClosed) {
        // Marked closed before the handler is called, so a handler that calls cancel() or close()
        // returns at once and the report is made only once.
        bClosed = true;
        if (onCancelled) onCancelled();
    }
    PopupBase::onExit();
}

void SignInDialog::showMessage(const std::string& text) {
    if (lblMessage) lblMessage->setString(text.empty() ? " " : text);
}

std::string SignInDialog::getMessage() const {
    if (!lblMessage || lblMessage->getString() == " ") return std::string();
    return lblMessage->getString();
}

void SignInDialog::clearPassword() {
    if (txtPassword) txtPassword->setString("");
}

// Blocks both ways of sending but leaves the close button enabled, so the player can still give up
// while a request runs. The owner has to call this with false before another attempt is possible.
void SignInDialog::setBusy(bool busy) {
    bBusy = busy;
    for (engine::MenuItem* item : {btnCreate, btnSignIn}) {
        if (item) item->setEnabled(!busy);
    }
}
