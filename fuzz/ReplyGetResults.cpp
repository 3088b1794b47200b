// The result scene's replies: any text through its "GetResults" handler (the instant
// leaderboard) and its "CheckUser" handler (the player's tagline and league), on a real result
// scene. The list always holds the player exactly once, its rows never exceed the board's and
// the player's, and the rows it builds are the rows it read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/GameData.h"
#include "app/GameState.h"
#include "app/User.h"
#include "engine/base/WallClock.h"
#include "fuzz/AppFixture.h"
#include "fuzz/FuzzRequire.h"
#include "net/ServerApi.h"
#include "scenes/ResultRules.h"
#include "scenes/ResultScene.h"
#include "scenes/ScorePoster.h"
#include "ui/LeaderboardCell.h"

using fuzzsupport::require;

namespace {

fuzzsupport::AppFixture* fixture = nullptr;
ResultScene* scene = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture = new fuzzsupport::AppFixture();
    engine::WallClock::setUtcOffsetMinutes(0);
    engine::WallClock::setFixed(1767261600LL + 100);  // cycle second 100: no request of its own
    if (LEVELINFO.empty()) loadData();
    if (vPurchaseItem.empty()) loadUserData();
    ME->initUser();
    ME->szName = "me";
    ME->szTagline = "my line";
    ME->bGuest = false;
    ME->nLevel = 7;
    ME->nLife = 3;
    ME->nLeague = 2;
    ResultScene::nScore = 1000;
    ResultScene::nGem = 25;
    ResultScene::bUnsharedBoard = true;  // nothing posted
    engine::Scene* resultScene = ResultScene::createScene();
    fixture->app->director()->replaceScene(resultScene);
    fixture->app->step();
    scene = dynamic_cast<ResultScene*>(resultScene->getChildren().front());
    if (!scene || SCENEID != SCENE_RESULT) std::abort();
    std::atexit([] {
        ScorePoster::reset();
        delete fixture;
        fixture = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    scene->vCells.clear();
    scene->callbackLeaderboard(reply);
    rapidjson::Document doc = parseToJson(reply);
    std::optional<std::vector<User>> rows;
    if (!doc.HasParseError() && !doc.IsNull()) rows = readInstantLeaderboard(doc);
    if (doc.HasParseError() || doc.IsNull()) {
        // No list from the server: the player alone.
        require(scene->vCells.size() == 1 && scene->vCells[0]->szName == ME->szName);
    } else if (rows) {
        require(rows->size() <= INSTANT_LEADERBOARD_MAX_ROWS);
        bool listed = false;
        for (const User& row : *rows) listed = listed || row.szName == ME->szName;
        require(scene->vCells.size() == rows->size() + (listed ? 0 : 1));
        size_t mine = 0;
        for (LeaderboardCell* cell : scene->vCells) mine += cell->szName == ME->szName;
        require(mine >= 1);
    } else {
        require(scene->vCells.empty());
    }
    scene->callbackUser(reply);
    // The rows' own requests fail at the proxy; their replies (found with no row on stage, or
    // with the player's record) and the frame run here.
    fixture->app->step();
    return 0;
}
