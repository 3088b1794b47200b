// SignInDialog: the desktop's sign-in dialog, the stand-in for the phone's account picker. A popup
// with the name, e-mail and password fields and two buttons: "Create account" (the name must be
// new) and "Sign in" (a new name is registered too). It sits above the activity indicator of the
// screen that asked, so it keeps its own touches and the back key while that indicator turns.
// Typing starts in the first empty field; Enter goes on to the next and, in the password, signs
// in. The dialog only collects and checks the fields; DesktopSignIn sends them.
#pragma once
#include <functional>
#include <string>

#include "ui/PopupBase.h"

namespace engine {
class Label;
class MenuItem;
class TextField;
}  // namespace engine

class SignInDialog : public PopupBase {
public:
    // create: the "Create account" button. The password is handed over, never kept here.
    using SubmitHandler = std::function<void(const std::string& name, const std::string& email,
                                             const std::string& password, bool create)>;
    using CancelHandler = std::function<void()>;

    // Over `parent` (z-order 2100, above the activity indicator), with the name and e-mail of
    // the last attempt filled in and `note` in the message line.
    static SignInDialog* createWithLayer(engine::Node* parent, const std::string& name,
                                         const std::string& email, const std::string& note);
    bool initWithLayer(engine::Node* parent, const std::string& name, const std::string& email,
                       const std::string& note);
    void setHandlers(SubmitHandler submit, CancelHandler cancel);

    // Checks the fields and hands them to the submit handler; a field that cannot be right is
    // named in the message line instead.
    void submit(bool create);
    // Closes without signing in (the close button, a tap outside, the back key).
    void cancel();
    // Closes after the sign-in was sent and answered.
    void close();
    void showMessage(const std::string& text);
    // While the request runs the buttons do nothing.
    void setBusy(bool busy);
    bool isBusy() const { return bBusy; }
    // After a refusal the password is typed again.
    void clearPassword();
    // Closed by close() or cancel(), or gone with its scene.
    bool isClosed() const { return bClosed; }

    engine::TextField* getNameField() const { return txtName; }
    engine::TextField* getEmailField() const { return txtEmail; }
    engine::TextField* getPasswordField() const { return txtPassword; }
    engine::MenuItem* getCreateButton() const { return btnCreate; }
    engine::MenuItem* getSignInButton() const { return btnSignIn; }
    engine::MenuItem* getCloseButton() const { return btnClose; }
    std::string getMessage() const;

    void onEnter() override;
    void onExit() override;

    static constexpr int kZOrder = 2100;

protected:
    SignInDialog() = default;
    bool isUnderIndicator() const override { return false; }

private:
    void focusFirstEmptyField();
    engine::TextField* addField(const std::string& caption, const std::string& placeholder, float y);

    engine::TextField* txtName = nullptr;
    engine::TextField* txtEmail = nullptr;
    engine::TextField* txtPassword = nullptr;
    engine::Label* lblMessage = nullptr;
    engine::MenuItem* btnCreate = nullptr;
    engine::MenuItem* btnSignIn = nullptr;
    engine::MenuItem* btnClose = nullptr;
    SubmitHandler onSubmit;
    CancelHandler onCancelled;
    bool bBusy = false;
    bool bClosed = false;
};
