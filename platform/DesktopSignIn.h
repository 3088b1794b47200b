// DesktopSignIn: the desktop's "googlePlusLogin" and "logOut", the stand-in for the phone's
// account picker. The game server is the sign-in provider: "SignIn" checks the name, e-mail and
// password typed into SignInDialog and answers a short-lived proof, which the request layer adds
// to "NewUser", and a long-lived renewal token. The token (never the password) is kept in the
// key-value store, so a later start trades it for a fresh proof without the dialog; "logOut"
// revokes it on the server and forgets it here.
//
// Answers go through BridgeCallbacks as the phone's would: googlePlusLoginSuccess(name, e-mail,
// picture URL) after a sign-in, stopActivityIndicator when the player closes the dialog,
// logouted after "logOut".
#pragma once
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

class SignInDialog;

class DesktopSignIn : public engine::Ref {
public:
    static DesktopSignIn* getInstance();

    // "googlePlusLogin": renews without asking when a token is stored, else opens the dialog
    // on the running scene.
    void googlePlusLogin();
    // "logOut": revokes and forgets the renewal token, then answers logouted.
    void logOut();

    // The dialog while it is open, or null.
    SignInDialog* getDialog() const;
    // Forgets the request in flight and closes nothing (tests; the stored values stay).
    void reset();

    // The key-value store's entries: the last signed-in name and e-mail (to fill the dialog and
    // to renew) and the renewal token.
    static constexpr const char* kNameKey = "SignInName";
    static constexpr const char* kEmailKey = "SignInEmail";
    static constexpr const char* kRenewalKey = "SignInRenewal";

    static constexpr const char* kUnreachableText =
        "The game server cannot be reached. Please check your connection and try again.";
    static constexpr const char* kSignInAgainText = "Please sign in again.";

private:
    DesktopSignIn() = default;

    enum class Step { None, Config, Password, Renewal, SignOut };

    // Runs `next` once the "SignIn" and "SignOut" URLs are known, asking the configuration first
    // when they are not.
    void withOperations(Step next);
    void onConfig(std::string reply);
    void run(Step step);

    void openDialog(const std::string& note);
    void submit(const std::string& name, const std::string& email, const std::string& password, bool create);
    void dialogClosed();
    void renew();
    void signOut();

    void onSignIn(std::string reply);
    void onRenewed(std::string reply);
    void onSignedOut(std::string reply);
    // Keeps what a later start needs and answers googlePlusLoginSuccess.
    void succeed(const std::string& name, const std::string& email, const std::string& proof,
                 const std::string& pictureUrl);
    void forgetRenewal();

    engine::RefPtr<SignInDialog> dialog;
    Step eWaiting = Step::None;
    // The form of a password sign-in that waits for the configuration; sent or dropped at once.
    std::string szPendingForm;
    std::string szName;
    std::string szEmail;
    std::string szRenewal;  // the token being revoked by a sign-out in flight
};
