// The shared board seed: digits, colours and background number.
#include "game/BoardSeed.h"

#include <cmath>

// Turns the raw reply into digits, the digits into board colours, and the first two colours into a
// background number, with no state in between.
bool readSeedDigits(const std::string& reply, int digits[SEED_DIGITS]) {
    if (reply.size() < static_cast<size_t>(SEED_OFFSET + SEED_DIGITS)) return false;
    // Parsed aside first, so a bad character halfway leaves the caller's array as it was.
    int parsed[SEED_DIGITS];
    for (int i = 0; i < SEED_DIGITS; i++) {
        char c = reply[SEED_OFFSET + i];
        if (c < '0' || c > '9') return false;
        parsed[i] = c - 48;
    }
    for (int i = 0; i < SEED_DIGITS; i++) digits[i] = parsed[i];
    return true;
}

std::vector<int> boardColorsFromDigits(const int d[SEED_DIGITS]) {
    std::vector<int> colors;
    colors.reserve(BOARD_COLORS);
    for (int i = 0; i < SEED_DIGITS; i++) colors.push_back(d[i] % 5);
    for (int i = 0; i < SEED_DIGITS; i++) colors.push_back(static_cast<int>(std::pow(d[i], 2)) % 5);
    // The index wraps: the last digit is multiplied by the first.
    for (int i = 0; i < SEED_DIGITS; i++) colors.push_back((d[(i + 1) % SEED_DIGITS] * d[i]) % 5);
    for (int i = 0; i < SEED_DIGITS; i++) colors.push_back((d[(i + 2) % SEED_DIGITS] * d[i]) % 5);
    for (int i = 0; i < 4; i++) colors.push_back((d[(i + 3) % SEED_DIGITS] * d[i]) % 5);
    return colors;
}

int backgroundNumber(const std::vector<int>& colors) {
    if (colors.size() < 2) return 1;
    // Colours 4 and 4 give 44 % 30 + 1 = 15.
    return (10 * colors[0] + colors[1]) % 30 + 1;
}
