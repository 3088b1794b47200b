// The shared board seed: reading the 17 digits from the "GetGame" reply and turning them into the
// 72 board colours and the background number. Pure functions, the same on every client.
#pragma once
#include <string>
#include <vector>

constexpr int SEED_DIGITS = 17;
constexpr int SEED_OFFSET = 19;  // the seed sits at this character offset of the raw reply
constexpr int BOARD_COLORS = 72;

// Fills digits from the reply's characters SEED_OFFSET..SEED_OFFSET+16. Refuses (returns false,
// digits untouched) a reply too short to hold them or with anything but '0'..'9' there, so that
// every derived colour stays inside 0..4.
bool readSeedDigits(const std::string& reply, int digits[SEED_DIGITS]);

// The five colour blocks, in order: 17 + 17 + 17 + 17 + 4 colours, each 0..4.
std::vector<int> boardColorsFromDigits(const int digits[SEED_DIGITS]);

// Background picture number 1..30 from the first two board colours; 1 when there are fewer than
// two (no board was downloaded).
int backgroundNumber(const std::vector<int>& colors);
