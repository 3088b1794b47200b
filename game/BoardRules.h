// Board rules that need no scene: the deal order, the colour splash walk, the powerup placement
// search and the repair's colour choice. GameScene feeds them what it sees on its board.
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "game/Matrix.h"

constexpr int BOARD_COLS = 7;
constexpr int BOARD_ROWS = 8;
constexpr int BOARD_CELLS = BOARD_COLS * BOARD_ROWS;


inline bool cellOnBoard(int x, int y) { return x >= 0 && x < BOARD_COLS && y >= 0 && y < BOARD_ROWS; }

// The 56 cells in deal order: along the anti-diagonals from the bottom-left corner, alternating
// the walking direction after each one.
std::vector<Matrix> zigZagCells();

// The colour splash walk around (cx, cy): growing squares 3, 5, 7 ... collect up to 14 cells that
// are on the board and not excluded; squares overlap, so a cell can be collected more than once.
std::vector<Matrix> colorSplashCells(int cx, int cy, const std::function<bool(int, int)>& excluded);

// The four (a, b) offset pairs tried around a powerup candidate cell, in order.
struct PowerupPair {
    int ax, ay, bx, by;
};
extern const PowerupPair POWERUP_PAIRS[4];

struct PowerupSpot {
    Matrix cell;
    int color = -1;  // colour of the pair, which the powerup takes
};

// Walks the (already shuffled) candidates. inSolution(x, y) must be true off the board too;
// colorInPlay(x, y) is the colour of an in-play plain gem there, or -1.
std::optional<PowerupSpot> findPowerupSpot(const std::vector<Matrix>& candidates,
                                           const std::function<bool(int, int)>& inSolution,
                                           const std::function<int(int, int)>& colorInPlay);

// The repair's colour: the colour with the strictly highest neighbour count (lowest colour on a
// tie), or the random colour when no neighbour counts.
int repairColor(const int counts[5], int randomColor);
