// AllTimeBoardPopup: the desktop's platform leaderboard ("showLeaderboard"). A popup over the
// running scene that fetches the game server's all-time board ("GetAllTimeBoard") and lists rank,
// name and best score per row in a scroll view, with a close button. When the server cannot be
// reached it says so. The reply goes through HttpTools, so a popup closed meanwhile drops it.
//
// The board's operations are not among the game's seventeen, so the configuration table g_mApi
// does not carry them after the loading sequence; the first use reads them from the server's
// configuration document (DesktopPlatform::getConfigUrl) into g_mApi.
#pragma once
#include <string>
#include <vector>

#include "ui/PopupBase.h"

namespace engine {
class Label;
class ScrollView;
}  // namespace engine

class AllTimeBoardPopup : public PopupBase {
public:
    static constexpr int kMaxRows = 100;

    // "showLeaderboard": the board over the running scene.
    static void showOnRunningScene();
    static AllTimeBoardPopup* createWithLayer(engine::Node* parent);
    bool initWithLayer(engine::Node* parent);

    // Reply handlers (HttpTools).
    void onConfig(std::string reply);
    void onBoard(std::string reply);

    // What the popup shows: the message line ("" once rows are shown) and the rows.
    std::string getMessage() const;
    engine::ScrollView* getScrollView() const { return scrollView; }
    int getRowCount() const { return nRows; }
    void close();

    static const char* const kUnreachableMessage;

protected:
    AllTimeBoardPopup() = default;

private:
    void requestBoard();
    void showMessage(const std::string& text);
    void showRows(const std::vector<std::string>& names, const std::vector<long long>& scores, int myRank,
                  long long myBest);

    engine::Label* lblMessage = nullptr;
    engine::Label* lblMine = nullptr;
    engine::ScrollView* scrollView = nullptr;
    int nRows = 0;
};

// Takes the URL lists of the board operations ("SubmitScore", "GetAllTimeBoard") that a
// configuration reply has into g_mApi, where getApi finds them; false when the reply is not a
// configuration at all.
bool rememberAllTimeApis(const std::string& configReply);
