/*
 * Opens the configured boards URL in the browser, and falls back to the in-game popup when that
 * URL is empty or openUrl fails.
 */
#include "platform/BoardsPage.h"

#include "engine/base/Log.h"
#include "platform/AllTimeBoardPopup.h"
#include "platform/DesktopPlatform.h"
#include "platform/DesktopSettings.h"

void BoardsPage::show() {
    const std::string& url = DesktopSettings::current().boardsUrl;
    if (!url.empty() && DesktopPlatform::openUrl(url)) return;
    engine::log("showLeaderboard: no browser for the boards page; showing the board in the game");
    AllTimeBoardPopup::showOnRunningScene();
}
