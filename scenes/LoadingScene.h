// LoadingScene: the first screen. Plays the maker's logo over a status text and a progress bar
// while it asks the platform for the clock correction, downloads the server's operation table
// and signs a returning player in again; then opens the tutorial (first start), the sign-in
// scene (no stored client key) or the home screen.
//
// A configuration request that fails is sent again after a pause that grows from 1 s to 30 s,
// with a line under the bar saying that the game server cannot be reached.
#pragma once
#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
class Sprite;
class Texture;
class Label;
}  // namespace engine

class LoadingScene : public engine::LayerColor {
public:
    static engine::Scene* createScene();
    static LoadingScene* create();
    bool init() override;

    // The platform's clock correction (only while SCENEID is 0).
    void setTimeOffset(int seconds);
    // The reply of the configuration request.
    void callbackEndpoint(std::string reply);
    // The sign-in manager has signed the stored player in again.
    void loginSuccess();
    // The platform gave up the sign-in of step 2 (cancelled or refused): the sign-in scene
    // lets the player choose again.
    void loginAbandoned();
    // Leaves according to nResult once the logo has finished.
    void loginResult();

    void onEnter() override;
    void onExit() override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    int getStep() const { return nStep; }
    int getResult() const { return nResult; }
    bool isLogoDone() const { return bLogoDone; }
    float getPercent() const { return fPercent; }
    const std::string& getStatusText() const;
    // The "cannot be reached" line; "" while the server answers.
    const std::string& getRetryText() const;
    // Seconds until the next configuration request; 0 when none is waiting.
    float getRetryDelay() const { return fRetryDelay; }

    // The loading scene on stage, or null.
    static LoadingScene* shown;

    // The status texts by step.
    static const char* const szNotify[3];
    // The pause before the n-th repeat of the configuration request (n from 1): 1 s doubling to 30.
    static float retryPause(int attempt);

protected:
    LoadingScene() = default;

private:
    void logoAnimation(int n);
    void action();
    void completeStep();
    void updateLoadingBar(float percent);
    void requestConfiguration();
    void scheduleConfigurationRetry();
    void retryCountdownThread(float dt);
    void showRetryLine();

    int nStep = 0;
    int nResult = -1;
    bool bLogoDone = false;
    float fPercent = 0;
    int nConfigFailures = 0;
    float fRetryDelay = 0;
    engine::Texture* texBar = nullptr;
    engine::Sprite* sprBar = nullptr;
    engine::Label* lblStatus = nullptr;
    engine::Label* lblRetry = nullptr;
    bool bListening = false;
    bool bStarted = false;
};
