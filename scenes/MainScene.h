// MainScene: the home screen. The player's profile (photo, name, level and its progress,
// tagline), the assigned league, the gold, gem and life bars, the play button in its three
// states (jump in while a game is open, auto when the player asked to be started, wait
// otherwise), the line that counts down the shared schedule, and the buttons to the other
// screens. It fetches the next board at cycle second 140 and, when asked to, opens the pre-game
// shop by itself the moment the next game opens.
//
//   MainScene.cpp         build, menu, buttons, the schedule tick, start, back key
//   MainSceneProfile.cpp  the profile panel, the league view, the photo request, the tagline
#pragma once
#include <functional>
#include <string>

#include "engine/scene/Layer.h"
#include "ui/AlertView.h"

namespace engine {
class Label;
class MenuItem;
class Scene;
class Sprite;
}  // namespace engine
class SocialSprite;

// The button tags.
enum MainButton {
    MAIN_PLAY = 1,
    MAIN_AUTO = 2,
    MAIN_WAIT = 3,
    MAIN_LEADERBOARD = 4,
    MAIN_STATISTIC = 5,
    MAIN_FRIENDS = 6,
    MAIN_SOCIAL = 7,
    MAIN_SETTING = 8,
    MAIN_SWITCH_USER = 9,
};

// The play button's states (nMenuState).
enum MainMenuState {
    MENU_JUMP_IN = 0,
    MENU_AUTO = 1,
    MENU_WAIT = 2,
};

extern const char* const szLeague[6];
extern const char* const szProgress[3];

class MainScene : public engine::Layer, public AlertViewProtocol {
public:
    static engine::Scene* createScene();
    static MainScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // The screens the buttons open, installed by the screens that exist (each returns a new
    // scene). A button whose screen is not installed does nothing more than its click.
    static inline std::function<engine::Scene*()> createStatisticScene;
    static inline std::function<engine::Scene*()> createFriendScene;
    static inline std::function<engine::Scene*()> createSettingScene;
    // Opens the tagline editor over this scene (the editor calls updateTagline after saving).
    static inline std::function<void(MainScene*)> openTaglineEditor;

    void updateTagline(const std::string& tagline);
    // With a life: the pre-game shop; without: the out-of-lives alert.
    void startGame();
    void onClick(engine::Ref* sender, int tag);
    // Every second of the game clock (and once when built): the play button's state, the
    // schedule line, the next board at 140 and the automatic start.
    void updateProgressThread(int cycleSecond);
    void callbackGetProfileImage(std::string reply);

    // The quit alert: OK ends the app.
    void onOk(int tag) override;
    void onCancel(int tag) override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    engine::Label* lblTagline = nullptr;
    engine::Label* lblName = nullptr;
    engine::Label* lblProgress = nullptr;
    engine::Label* lblLevel = nullptr;
    SocialSprite* sprPhoto = nullptr;
    engine::MenuItem* btnPlay = nullptr;
    engine::MenuItem* btnAuto = nullptr;
    engine::MenuItem* btnWait = nullptr;
    int nMenuState = MENU_JUMP_IN;
    bool bAutoStart = false;

    // Read access for tests and screenshots.
    engine::Sprite* getProfilePanel() const { return sprProfile; }
    engine::Sprite* getProgressFill() const { return sprProgressFill; }
    engine::Label* getPercentLabel() const { return lblPercent; }
    engine::Sprite* getLeagueView() const { return sprLeague; }
    engine::MenuItem* getSwitchUserButton() const { return btnSwitchUser; }
    engine::MenuItem* getButton(int tag) const;

protected:
    MainScene() = default;

private:
    void buildBackground();
    void buildStatusBars();
    void buildProfilePanel();
    void buildPhoto(engine::Sprite* panel);
    void buildLevel(engine::Sprite* panel);
    void buildLeagueView();
    void buildMenu();
    void requestProfileExtras();
    void showMenuState();
    // Cancels the requests, makes the navigation bar lead back here and slides the scene in.
    void openScene(engine::Scene* scene);
    void signOut();
    int leagueIndex() const;

    engine::Sprite* sprProfile = nullptr;
    engine::Sprite* sprProgressFill = nullptr;
    engine::Label* lblPercent = nullptr;
    engine::Sprite* sprLeague = nullptr;
    engine::MenuItem* btnSwitchUser = nullptr;
    engine::MenuItem* vButtons[MAIN_SETTING + 1] = {};
    // The next board was asked for in this stretch between games (from 140 until the game opens).
    bool bBoardRequested = false;
    // Asked once the scene is on stage: a reply that came before would be dropped.
    bool bExtrasRequested = false;
};
