// GameBoardManager: downloading the seed and deriving the board colours.
#include "game/GameBoardManager.h"

#include "app/GameData.h"
#include "app/GameState.h"
#include "app/User.h"
#include "engine/base/Log.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"

// Holds the one shared board and refills it on request. A download first clears the old board,
// then the reply is checked step by step, and bLoaded turns true at the very end. Readers poll
// bLoaded, as no one is notified.
GameBoardManager* GameBoardManager::me = nullptr;

GameBoardManager* GameBoardManager::getInstance() {
    if (!me) me = createManager();
    return me;
}

GameBoardManager* GameBoardManager::createManager() {
    auto* manager = new GameBoardManager();
    return manager->initManager();
}

GameBoardManager* GameBoardManager::initManager() {
    initArranger();
    return this;
}

void GameBoardManager::initArranger() {
    vColors.clear();
    bLoaded = false;
    nGame = -1;
}

void GameBoardManager::downloadGameBoard() {
    // Cleared before the request, so a waiting scene cannot take the previous board for the new
    // one.
    initArranger();
    std::string url = urlGetGame(ME->szClientKey);
    HttpTools::requestGet(url, this, static_cast<HttpCallback>(&GameBoardManager::callback));
}

void GameBoardManager::callback(std::string reply) {
    rapidjson::Document doc = parseToJson(reply);
    if (doc.IsNull()) return;
    const rapidjson::Value* status = getValueFromJson(doc, "s");
    if (!status || !status->IsString() || !getResult(status->GetString())) return;
    // The log has its own length check because substr throws when the offset lies past the end.
    if (reply.size() >= static_cast<size_t>(SEED_OFFSET + SEED_DIGITS))
        engine::log("Random Value: %s", reply.substr(SEED_OFFSET, SEED_DIGITS).c_str());
    // A malformed seed is refused: the board stays unavailable and the game deals random colours.
    if (!readSeedDigits(reply, nDigits)) return;
    // Appends, so it relies on initArranger having emptied the list.
    for (int color : boardColorsFromDigits(nDigits)) vColors.push_back(static_cast<GemColor>(color));
    nGame = jsonInt64(doc, "g").value_or(-1);
    bLoaded = true;
}
