// The gem's enumerations. Their numeric values are stored in the board and in the player's
// powerup counts and index the texture tables, so they never change.
#pragma once

enum GemColor {
    COLOR_NONE = -1,
    COLOR_BLUE = 0,
    COLOR_RED = 1,
    COLOR_YELLOW = 2,
    COLOR_GREEN = 3,
    COLOR_PINK = 4,
};
constexpr int GEM_COLOR_COUNT = 5;

enum GemType {
    TYPE_NORMAL = 0,
    TYPE_SPECIAL = 1,
    TYPE_POWERUP = 2,
};

enum GemSpecial {
    SPECIAL_NONE = -1,
    SPECIAL_FIREBALL = 0,
    SPECIAL_PLASMA = 1,
};

enum GemPowerUp {
    POWERUP_NONE = -1,
    POWERUP_BOMB = 0,
    POWERUP_COLOR = 1,
    POWERUP_BLACKHOLE = 2,
    POWERUP_SORT = 3,
};
constexpr int GEM_POWERUP_COUNT = 4;

enum GemStatus {
    STATUS_NORMAL = 0,
    STATUS_MOVING = 1,
    STATUS_DISABLED = 2,
    STATUS_EXPLODED = 3,
};

enum GemExplodeMode {
    EXPLODE_NORMAL = 0,
    EXPLODE_BOMB = 1,
    EXPLODE_FIRE = 2,
};
