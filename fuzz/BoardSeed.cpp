// The seed reader: any "GetGame" reply text. An accepted seed always gives 72 colours in 0..4
// and a background number in 1..30; a refused one leaves the digits as they were.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/BoardSeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reply(reinterpret_cast<const char*>(data), size);
    int digits[SEED_DIGITS];
    for (int& d : digits) d = -1;
    if (!readSeedDigits(reply, digits)) {
        for (int d : digits)
            if (d != -1) std::abort();
        return 0;
    }
    std::vector<int> colors = boardColorsFromDigits(digits);
    if (colors.size() != BOARD_COLORS) std::abort();
    for (int c : colors)
        if (c < 0 || c > 4) std::abort();
    int background = backgroundNumber(colors);
    if (background < 1 || background > 30) std::abort();
    return 0;
}
