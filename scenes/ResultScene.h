// ResultScene: the screen after every game. Adds the level bonus to the score, credits it as
// experience and the crushed gems as gems, posts the score (ScorePoster) and hands it to the
// platform's leaderboard, shows the instant leaderboard of the game once every player has
// finished (cycle second 130), and opens the next game when it starts (26). Three tab pages:
// "Result", "PowerUps" and "Leaderboards".
#pragma once
#include <string>
#include <vector>

#include "app/User.h"
#include "engine/scene/Layer.h"
#include "ui/TabView.h"

namespace engine {
class Label;
class LayerColor;
class Scene;
class ScrollView;
}  // namespace engine
class LeaderboardCell;
class NavigateView;

class ResultScene : public engine::Layer, public TabViewProtocol {
public:
    // The hand-over from the game scene: its score (the score with the bonus once this scene is
    // built) and the gems crushed.
    static int nScore;
    static int nGem;
    // Set by the game scene when its board was not the shared one (no seed from the server):
    // such a score is not posted and the result page says so.
    static bool bUnsharedBoard;

    static constexpr int LEADERBOARD_SECOND = 130;
    static constexpr int POWERUPS_SECOND = 120;
    static constexpr int NEXT_BOARD_SECOND = 140;
    static constexpr int NEXT_GAME_SECOND = 26;

    static engine::Scene* createScene();
    static ResultScene* create();
    bool init() override;
    void onExit() override;

    void startGame();
    void addFriendCallback(const std::string& name);
    void removeFriendCallback(const std::string& name);
    void hideTagline(const std::string& name);
    void onTabChanged() override;

    // What the scene does with each second of the corrected game clock (SecondTick).
    void onSecond(int cycleSecond);
    void callbackLeaderboard(std::string reply);
    void callbackUser(std::string reply);
    void createLeaderboard(const std::vector<User>& entries);

    int nBonus = 0;
    engine::Label* lblStatus = nullptr;
    engine::LayerColor* pageResult = nullptr;
    engine::LayerColor* pagePowerUps = nullptr;
    engine::LayerColor* pageLeaderboard = nullptr;
    NavigateView* navigateView = nullptr;
    TabView* tabView = nullptr;
    std::vector<LeaderboardCell*> vCells;

    engine::ScrollView* getLeaderboardView() const { return scrollView; }
    engine::Label* getNoticeLabel() const { return lblNotice; }
    bool hasRequestedLeaderboard() const { return bLeaderboardRequested; }

protected:
    ResultScene() = default;

private:
    void buildResultPage();
    void buildPowerUpsPage();
    void creditAndPost(int gameScore);
    void showNotice(const std::string& text);
    void updateNotice();

    engine::ScrollView* scrollView = nullptr;
    engine::Label* lblNotice = nullptr;
    bool bLeaderboardRequested = false;
    bool bBoardRequested = false;
    bool bPowerUpsShown = false;
    bool bResultsWaited = false;  // a second of 111..145 has passed: the next 26..108 is the next game
    bool bPosting = false;
};
