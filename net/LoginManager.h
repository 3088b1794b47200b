// LoginManager: registers a signed-in player on the game server. The platform's sign-in answers
// googlePlusLoginSuccess(name, e-mail, picture URL); "NewUser" then returns the player's client
// key and profile, "SetProfileImage" records the picture, and the sign-in scene opens the home
// screen (or the loading scene completes its sign-in step).
//
// A "NewUser" that gets no JSON reply is sent again after a growing pause, at most five times;
// then, and on a refusal, the activity indicator stops and an alert says why.
#pragma once
#include <string>

#include "engine/base/Ref.h"
#include "ui/AlertView.h"

class LoginManager : public engine::Ref, public AlertViewProtocol {
public:
    static LoginManager* getInstance();

    // Called by the bridge's googlePlusLoginSuccess.
    void signup(const std::string& name, const std::string& email, const std::string& url);
    // The reply of "NewUser".
    void callback(std::string reply);
    // The reply of "SetProfileImage".
    void callbackSaveUrl(std::string reply);

    // The alert after a failed sign-in on the loading scene leads to the sign-in scene.
    void onOk(int tag) override;

    // Repeats of an unanswered "NewUser" before the sign-in gives up.
    static constexpr int MAX_NEWUSER_RETRIES = 5;
    // The pause before the n-th repeat (n from 1): 1, 2, 4, 8, 16 s.
    static float retryPause(int attempt);
    static constexpr const char* kUnreachableText =
        "The game server cannot be reached. Please check your connection and try again.";
    // Tags of the failure alert.
    static constexpr int ALERT_SIGNIN_FAILED = 7;

    // The Google+ identity received last.
    std::string szName;
    std::string szEmail;
    std::string szUrl;

    int getRetries() const { return nRetries; }
    bool isWaitingToRetry() const;

    static LoginManager* me;

protected:
    LoginManager() = default;

private:
    void sendNewUser();
    // Ends a sign-in that cannot complete: stops the indicator and shows `message`.
    void fail(const std::string& message);
    void finish();

    int nRetries = 0;
};
