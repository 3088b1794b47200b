// StartScene: the home screen until the main scene exists. Shows the game's name, the gold, gem
// and life bars, the schedule of the shared game and a PLAY button that opens the pre-game
// powerup shop (or, without lives, the out-of-lives alert).
#pragma once
#include "engine/scene/Layer.h"
#include "ui/AlertView.h"

namespace engine {
class Label;
class Scene;
}  // namespace engine

class StartScene : public engine::LayerColor, public AlertViewProtocol {
public:
    // outOfLives: the player came back because a game could not start without a life; the
    // out-of-lives alert is shown on arrival.
    static engine::Scene* createScene(bool outOfLives = false);
    static StartScene* create();
    bool init() override;

    void onClick(engine::Ref* sender, int tag);
    // Opens the pre-game shop with a life, else the out-of-lives alert.
    void startGame();
    // Every second of the game clock: the schedule line, and the next board's download from
    // cycle second 140.
    void showProgress(int cycleSecond);
    void showOutOfLivesAlert();

    // The quit alert of the back key.
    void onOk(int tag) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

protected:
    StartScene() = default;

private:
    engine::Label* lblProgress = nullptr;
    bool bNextRequested = false;
};

// The home screen's play tag.
constexpr int START_TAG_PLAY = 1;
