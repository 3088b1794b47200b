// Board rules that need no scene.
#include "game/BoardRules.h"

// Works out cells and colours by plain arithmetic, asking about the live board through callbacks,
// so nothing is kept between calls. The deal order filters diagonals down to the board, the splash
// widens squares until it has enough cells, the powerup search looks for a matching pair beside a
// candidate, and the repair picks by count.
std::vector<Matrix> zigZagCells() {
    std::vector<Matrix> cells;
    cells.reserve(BOARD_CELLS);
    for (int d = 0; d <= (BOARD_COLS - 1) + (BOARD_ROWS - 1); d++) {
        bool up = d % 2 == 0;  // even diagonals walk to the right, odd ones to the left
        for (int i = 0; i < BOARD_COLS; i++) {
            int x = up ? i : BOARD_COLS - 1 - i;
            int y = d - x;
            if (cellOnBoard(x, y)) cells.push_back({x, y});
        }
    }
    return cells;
}

std::vector<Matrix> colorSplashCells(int cx, int cy, const std::function<bool(int, int)>& excluded) {
    std::vector<Matrix> cells;
    int k = 3;
    int remaining = 14;
    int examined = 1;
    // Tested between squares, not inside one: examined is 35 after the 3 and 5 squares, so the 7
    // square still runs, and at 84 the walk ends with fewer than 14 cells.
    while (remaining > 0 && examined <= 55) {
        for (int dx = -k / 2; dx <= k / 2; dx++) {
            for (int dy = -k / 2; dy <= k / 2; dy++) {
                int x = cx + dx, y = cy + dy;
                if (cellOnBoard(x, y) && !excluded(x, y)) {
                    cells.push_back({x, y});
                    if (--remaining == 0) return cells;
                }
                examined++;
            }
        }
        k += 2;
    }
    return cells;
}

const PowerupPair POWERUP_PAIRS[4] = {
    {0, 2, 0, 1},
    {0, 1, 1, 1},
    {1, 1, 1, 0},
    {1, 0, 2, 0},
};

std::optional<PowerupSpot> findPowerupSpot(const std::vector<Matrix>& candidates,
                                           const std::function<bool(int, int)>& inSolution,
                                           const std::function<int(int, int)>& colorInPlay) {
    for (const Matrix& c : candidates) {
        if (inSolution(c.x, c.y)) continue;
        if (colorInPlay(c.x, c.y) < 0) continue;
        bool abandoned = false;
        for (const PowerupPair& p : POWERUP_PAIRS) {
            int ax = c.x + p.ax, ay = c.y + p.ay, bx = c.x + p.bx, by = c.y + p.by;
            // Asked before the colours, so a pair reaching off the board drops the candidate and
            // colorInPlay is not called for it.
            if (inSolution(ax, ay) || inSolution(bx, by)) {
                abandoned = true;
                break;
            }
            int ca = colorInPlay(ax, ay), cb = colorInPlay(bx, by);
            if (ca >= 0 && ca == cb) return PowerupSpot{c, ca};
        }
        // A candidate that fits no shape ends the walk; the next tick tries a new shuffle.
        if (!abandoned) return std::nullopt;
    }
    return std::nullopt;
}

int repairColor(const int counts[5], int randomColor) {
    int color = randomColor;
    // Starting at 0 with a strict comparison keeps randomColor when all counts are 0; {0, 2, 2, 0,
    // 0} gives 1.
    int best = 0;
    for (int c = 0; c < 5; c++) {
        if (counts[c] > best) {
            best = counts[c];
            color = c;
        }
    }
    return color;
}
