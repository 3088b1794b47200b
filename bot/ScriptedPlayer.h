// ScriptedPlayer: `lustrax --headless --bot NAME`, a player made of code for end-to-end runs and
// demonstrations. It looks at the screen on stage and taps what a person would, through the same
// input and code paths: the loading scene, the agreement, the desktop sign-in dialog (name, the
// e-mail and password it was given; "SignIn" creates the account the first time), the
// main scene's play button (between games its wait button, which starts the next game by itself),
// the pre-game shop's go button and the groups of the board; the result scene leads on to the
// next game by itself. Out of lives it buys them with gold, else watches the reward clip, else
// waits on the main scene for the refill.
//
// It never writes the password anywhere; the dialog's field holds it until the dialog closes.
#pragma once
#include <string>
#include <vector>

#include "engine/math/Geometry.h"

namespace engine {
class MenuItem;
class Node;
}  // namespace engine

class GameScene;
class MainScene;
class ResultScene;
class SignInDialog;

class ScriptedPlayer {
public:
    struct Options {
        std::string name;
        std::string email;
        std::string password;
        // Games to finish, each up to its instant leaderboard on the result scene; 0 stops once
        // the first game has started.
        int cycles = 1;
        // Seconds (of the game's frame clock) allowed to sign in, and to reach a game from the
        // moment one could be reached (waiting for a life to refill does not count).
        double signInLimit = 180;
        double gameLimit = 300;
    };
    enum class State { Playing, Done, Failed };

    explicit ScriptedPlayer(Options options);

    // Looks and acts; call once after every frame (of the headless backend, the window or the
    // browser: its taps and keys go through the director's input queue).
    State update();

    State getState() const { return eState; }
    // Why it failed, one line.
    const std::string& getFailure() const { return szFailure; }
    int getGamesStarted() const { return nGamesStarted; }
    int getGamesEnded() const { return nGamesEnded; }
    bool isSignedIn() const { return bSignedIn; }
    // The names of the last instant leaderboard it saw, top first.
    const std::vector<std::string>& getLeaderboard() const { return vLeaderboard; }

private:
    double now() const;
    void fail(const std::string& why);
    // Acts again no sooner than `seconds` from now.
    void pause(double seconds);
    void tap(engine::Node* node);
    void tapAt(const engine::Vec2& worldPoint);
    void pressBack();

    void act();
    bool handleAlert();
    void handleDialog(SignInDialog* dialog);
    void handleSignInScene();
    void handleHome(MainScene* main);
    void handleOutOfLives();
    void handleGame(GameScene* game);
    void noteScreen(bool inGame, ResultScene* result);
    void checkLimits();

    Options opts;
    // The second half of a tap, queued after the next frame.
    engine::Vec2 ptRelease;
    bool bReleasePending = false;
    State eState = State::Playing;
    std::string szFailure;
    std::string szLastProblem;
    double fNextAction = 0;
    double fStarted = -1;
    double fGameClockFrom = -1;
    bool bSignedIn = false;
    bool bInGame = false;
    bool bWaitingForRefill = false;
    // A game has ended and its instant leaderboard is still to come.
    bool bAwaitingResults = false;
    std::vector<std::string> vLeaderboard;
    int nGamesStarted = 0;
    int nGamesEnded = 0;
    int nDialogTries = 0;
    bool bDialogSent = false;
    double fLastClip = -1e9;
};
