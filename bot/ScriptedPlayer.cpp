// ScriptedPlayer: what it looks at on each screen and what it taps.
#include "bot/ScriptedPlayer.h"

#include <cstdio>

#include "app/GameData.h"
#include "app/GameState.h"
#include "app/GameTime.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TextField.h"
#include "game/Gem.h"
#include "platform/DesktopSignIn.h"
#include "platform/RewardClipPopup.h"
#include "platform/SignInDialog.h"
#include "popups/ShopPopup.h"
#include "scenes/GameScene.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "scenes/ResultScene.h"
#include "scenes/TutorialScene.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/LeaderboardCell.h"
#include "ui/StatusView.h"

namespace {

// A person's pace: a look and a tap about four times a second.
constexpr double kLookEvery = 0.25;
// After a tap that opens something, the popup's bounce (0.75 s) or the slide (0.5 s).
constexpr double kAfterOpening = 1.0;
constexpr double kBetweenGroups = 0.3;
// An unreachable server is asked again in the dialog after this long.
constexpr double kDialogRetry = 5;
// The server's refusal when one address signs in too often, and the wait it asks for.
constexpr const char* kBusyRefusal = "Too many sign-ins";
constexpr double kBusyRetry = 61;
// The reward clip is tried again after this long when it did not pay.
constexpr double kClipRetry = 120;
constexpr int kFirstGoSecond = 26;

// The process's resident memory (VmRSS), -1 where /proc does not tell.
long residentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    long kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

int cycleSecond() {
    if (!GAMETIME) return 0;
    GAMETIME->update();
    return GAMETIME->nCycleTime;
}

template <class T>
T* childOfType(engine::Node* root) {
    if (!root) return nullptr;
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
    for (engine::Node* child : root->getChildren())
        if (T* hit = childOfType<T>(child)) return hit;
    return nullptr;
}

engine::Node* childNamed(engine::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (engine::Node* child : root->getChildren())
        if (engine::Node* hit = childNamed(child, name)) return hit;
    return nullptr;
}

}  // namespace

ScriptedPlayer::ScriptedPlayer(Options options) : opts(std::move(options)) {}

double ScriptedPlayer::now() const { return engine::Director::getInstance()->getRunningTime(); }

void ScriptedPlayer::fail(const std::string& why) {
    if (eState != State::Playing) return;
    eState = State::Failed;
    szFailure = why;
}

void ScriptedPlayer::pause(double seconds) { fNextAction = now() + seconds; }

void ScriptedPlayer::tap(engine::Node* node) {
    if (!node) return;
    engine::Vec2 middle(node->getContentSize().width / 2, node->getContentSize().height / 2);
    tapAt(node->convertToWorldSpace(middle));
}

// The touch begins in the next frame and ends in the one after, as a finger's would, through
// the director's input queue of whichever backend runs the game.
void ScriptedPlayer::tapAt(const engine::Vec2& worldPoint) {
    engine::Director::getInstance()->queueTouch(engine::TouchPhase::Began, 0,
                                                engine::Node::convertWorldToView(worldPoint));
    ptRelease = worldPoint;
    bReleasePending = true;
}

void ScriptedPlayer::pressBack() {
    engine::Director::getInstance()->queueKey(engine::KeyCode::Back, true);
    engine::Director::getInstance()->queueKey(engine::KeyCode::Back, false);
}

ScriptedPlayer::State ScriptedPlayer::update() {
    if (eState != State::Playing) return eState;
    if (bReleasePending) {
        bReleasePending = false;
        engine::Director::getInstance()->queueTouch(engine::TouchPhase::Ended, 0,
                                                    engine::Node::convertWorldToView(ptRelease));
        return eState;
    }
    if (fStarted < 0) fStarted = now();
    checkLimits();
    if (eState == State::Playing && now() >= fNextAction) {
        fNextAction = now() + kLookEvery;
        act();
    }
    return eState;
}

void ScriptedPlayer::checkLimits() {
    char line[256];
    if (!bSignedIn && now() - fStarted > opts.signInLimit) {
        std::snprintf(line, sizeof line, "could not sign in as %s within %.0f s%s%s", opts.name.c_str(),
                      opts.signInLimit, szLastProblem.empty() ? "" : ": ", szLastProblem.c_str());
        fail(line);
        return;
    }
    if (bWaitingForRefill || bInGame || fGameClockFrom < 0) return;
    if (now() - fGameClockFrom > opts.gameLimit) {
        std::snprintf(line, sizeof line, "could not reach a game within %.0f s%s%s", opts.gameLimit,
                      szLastProblem.empty() ? "" : ": ", szLastProblem.c_str());
        fail(line);
    }
}

void ScriptedPlayer::act() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running || dynamic_cast<engine::TransitionScene*>(running)) return;

    bool inGame = childOfType<GameScene>(running) != nullptr;
    noteScreen(inGame, childOfType<ResultScene>(running));
    if (eState != State::Playing) return;

    // The dialog sits above everything, the activity indicator included.
    if (SignInDialog* dialog = DesktopSignIn::getInstance()->getDialog()) {
        handleDialog(dialog);
        return;
    }
    if (handleAlert()) return;
    if (childOfType<RewardClipPopup>(running)) return;  // it pays when it has run
    if (ActivityIndicator::me) return;

    if (GameScene* game = childOfType<GameScene>(running)) {
        handleGame(game);
    } else if (childOfType<TutorialScene>(running)) {
        // A first start: a person reads each page and taps OK.
        tap(childNamed(running, "ok"));
        pause(kAfterOpening);
    } else if (childOfType<GoogleLoginScene>(running)) {
        handleSignInScene();
    } else if (MainScene* main = childOfType<MainScene>(running)) {
        handleHome(main);
    }
    // The loading scene and the result scene lead on by themselves.
}

void ScriptedPlayer::noteScreen(bool inGame, ResultScene* result) {
    if ((inGame || result || childOfType<MainScene>(engine::Director::getInstance()->getRunningScene())) &&
        !bSignedIn) {
        bSignedIn = true;
        fGameClockFrom = now();
        engine::log("Bot %s: signed in", opts.name.c_str());
    }
    if (inGame && !bInGame) {
        bInGame = true;
        bAwaitingResults = false;
        ++nGamesStarted;
        engine::log("Bot %s: game %d started", opts.name.c_str(), nGamesStarted);
        if (opts.cycles == 0) eState = State::Done;
    } else if (!inGame && bInGame) {
        bInGame = false;
        fGameClockFrom = now();
        // Over when its instant leaderboard is shown (or the result scene has been left without).
        bAwaitingResults = result != nullptr;
    }
    if (!bAwaitingResults || (result && result->vCells.empty())) return;
    bAwaitingResults = false;
    ++nGamesEnded;
    if (result) {
        vLeaderboard.clear();
        std::string order;
        for (LeaderboardCell* cell : result->vCells) {
            vLeaderboard.push_back(cell->szName);
            order += (order.empty() ? "" : ", ") + cell->szName + " " + std::to_string(cell->nScoreShown);
        }
        engine::log("Bot %s: instant leaderboard of game %d: %s", opts.name.c_str(), nGamesEnded,
                    order.c_str());
    }
    engine::log("Bot %s: game %d ended (score %d), memory %ld kB", opts.name.c_str(), nGamesEnded,
                ResultScene::nScore, residentKilobytes());
    if (nGamesEnded >= opts.cycles) eState = State::Done;
}

bool ScriptedPlayer::handleAlert() {
    AlertView* alert = childOfType<AlertView>(engine::Director::getInstance()->getRunningScene());
    if (!alert || !alert->isRunning()) return false;
    const std::string& text = alert->getMessage();
    if (text != GoogleLoginScene::kAgreeText) szLastProblem = text;
    engine::log("Bot %s: alert \"%s\"", opts.name.c_str(), text.c_str());
    // Every alert the game shows has an OK button; a person reads it and taps OK.
    tap(alert->getOkButton());
    pause(kAfterOpening);
    return true;
}

void ScriptedPlayer::handleDialog(SignInDialog* dialog) {
    if (dialog->isBusy()) return;
    std::string message = dialog->getMessage();
    if (bDialogSent) {
        // The dialog is still open after an answer: refused, or the server is out of reach.
        bDialogSent = false;
        szLastProblem = message;
        if (message.rfind(kBusyRefusal, 0) == 0) {
            // Many players from one address: the server asks for a minute's wait.
            pause(kBusyRetry);
            return;
        }
        if (message != DesktopSignIn::kUnreachableText) {
            fail("the sign-in as " + opts.name + " was refused: " + message);
            return;
        }
        pause(kDialogRetry);
        return;
    }
    ++nDialogTries;
    engine::log("Bot %s: signing in through the dialog (try %d)", opts.name.c_str(), nDialogTries);
    struct {
        engine::TextField* field;
        const std::string& text;
    } fields[] = {{dialog->getNameField(), opts.name},
                  {dialog->getEmailField(), opts.email},
                  {dialog->getPasswordField(), opts.password}};
    for (auto& f : fields) {
        if (!f.field) continue;
        // Tapped to type into it; what was filled in before is replaced.
        if (!f.field->openKeyboard()) continue;
        f.field->setString("");
        f.field->insertText(f.text);
    }
    if (engine::TextField* active = engine::TextField::getActive()) active->closeKeyboard();
    bDialogSent = true;
    tap(dialog->getSignInButton());
    pause(kAfterOpening);
}

void ScriptedPlayer::handleSignInScene() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    auto* scene = childOfType<GoogleLoginScene>(running);
    if (!scene) return;
    tap(childNamed(running, scene->isAgreed() ? "signIn" : "agree"));
    pause(kAfterOpening);
}

void ScriptedPlayer::handleHome(MainScene* main) {
    int second = cycleSecond();
    bool canGo = second >= kFirstGoSecond && second <= SHOP_LAST_GO_SECOND;
    if (ShopPopup* shop = ShopPopup::instance) {
        if (shop->eType == SHOP_LIFE) {
            handleOutOfLives();
            return;
        }
        if (shop->eType == SHOP_POWERUP && shop->isModal()) {
            if (canGo && !shop->isStartingGame()) {
                tap(shop->getGoButton());
                pause(kAfterOpening);
            }
            return;
        }
    }
    if (ME->nLife < 1) {
        handleOutOfLives();
        return;
    }
    bWaitingForRefill = false;
    if (main->nMenuState == MENU_JUMP_IN && canGo) {
        tap(main->btnPlay);
        pause(kAfterOpening);
    } else if (main->nMenuState == MENU_WAIT && !main->bAutoStart) {
        // Between games: the wait button starts it by itself when the next one opens.
        engine::log("Bot %s: waiting for the next game to start by itself", opts.name.c_str());
        tap(main->btnWait);
        pause(kAfterOpening);
    }
}

void ScriptedPlayer::handleOutOfLives() {
    bool canBuy = false;
    if (vPurchaseItem.size() > PRODUCT_LIFE && !vPurchaseItem[PRODUCT_LIFE].empty())
        canBuy = ME->nGold >= static_cast<int>(vPurchaseItem[PRODUCT_LIFE][0].price);
    bool canWatch = now() - fLastClip > kClipRetry;
    ShopPopup* shop = ShopPopup::instance;
    if (ME->nLife >= 1) {
        // Bought or refilled: the shop closes and the next look plays.
        if (shop) pressBack();  // the back key closes the shop
        bWaitingForRefill = false;
        pause(kAfterOpening);
        return;
    }
    if (!canBuy && !canWatch) {
        // Nothing left to try: the lives refill by themselves on the home screen.
        if (shop) pressBack();  // the back key closes the shop
        if (!bWaitingForRefill) engine::log("Bot %s: no life, waiting for the refill", opts.name.c_str());
        bWaitingForRefill = true;
        pause(5);
        return;
    }
    if (!shop || shop->eType != SHOP_LIFE) {
        if (shop) pressBack();  // the back key closes the shop
        if (StatusView* bar = StatusView::getLifeView()) tap(bar->getAddButton());
        pause(kAfterOpening);
        return;
    }
    if (canBuy) {
        engine::log("Bot %s: buying lives with gold", opts.name.c_str());
        tap(childNamed(shop, "refill"));
    } else {
        engine::log("Bot %s: watching the reward clip for a life", opts.name.c_str());
        fLastClip = now();
        tap(childNamed(shop, "video"));
    }
    pause(kAfterOpening);
}

void ScriptedPlayer::handleGame(GameScene* game) {
    if (!game->isGameRunning()) return;
    const std::vector<Matrix>& groups = game->getSolution();
    if (groups.empty()) return;
    Gem* gem = game->gemAt(groups.front().x, groups.front().y);
    if (!gem || !gem->getParent()) return;
    tapAt(gem->getParent()->convertToWorldSpace(gem->getPosition()));
    pause(kBetweenGroups);
}
