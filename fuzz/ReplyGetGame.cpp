// The "GetGame" reply: any text through the board source's handler. A board is taken only from
// a well-formed reply, and a taken board is always 72 colours the board can deal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "game/GameBoardManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameBoardManager* board = GameBoardManager::getInstance();
    board->initArranger();
    board->callback(std::string(reinterpret_cast<const char*>(data), size));
    if (board->bLoaded) {
        if (board->vColors.size() != BOARD_COLORS) std::abort();
        for (GemColor c : board->vColors)
            if (int(c) < 0 || int(c) > 4) std::abort();
    } else if (!board->vColors.empty()) {
        std::abort();
    }
    return 0;
}
