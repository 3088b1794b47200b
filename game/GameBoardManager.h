// GameBoardManager: the board source. Downloads the seed of the next shared game ("GetGame") and
// turns it into the 72 board colours every client deals from.
#pragma once
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/BoardSeed.h"
#include "game/GemTypes.h"

class GameBoardManager : public engine::Ref {
public:
    static GameBoardManager* getInstance();
    static GameBoardManager* createManager();
    GameBoardManager* initManager();
    // Forgets the board: no board is available until a reply is accepted.
    void initArranger();
    // Forgets the current board and requests the seed of the next game.
    void downloadGameBoard();
    // The reply of that request: accepted when it is JSON with "s" "OK" and 17 digits at
    // offset 19; anything else leaves the board unavailable. Its "g", when there, is the game.
    void callback(std::string reply);

    int nDigits[SEED_DIGITS] = {};
    bool bLoaded = false;
    // The server's number of the game the seed belongs to; -1 when its reply does not say. The
    // device cannot tell it from its own clock: the correction is only known within a cycle.
    long long nGame = -1;
    std::vector<GemColor> vColors;

    static GameBoardManager* me;

protected:
    GameBoardManager() = default;
};
