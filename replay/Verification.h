// Verification: a posted score checked against the replay of its game. The stream must be this
// player's, of this game and its board, carry a level bonus the player can have, and play again
// to exactly the posted gems and (with that bonus) the posted score. Anything else is a mismatch,
// with the reason.
#pragma once
#include <string>
#include <string_view>

#include "replay/ReplayGame.h"

struct PostedScore {
    long long game = 0;
    std::string boardSeed;   // the server's seed of that game
    std::string playerName;  // who posted
    int score = 0;           // as posted, the level bonus included
    int gems = 0;
    int maxLevelBonus = 20;  // the most the player's level can give, as the server can tell
};

struct Verification {
    bool verified = false;
    std::string reason;    // why not
    ReplayOutcome replay;  // what the replay gave, when it ran
};

Verification verifyReplay(std::string_view wire, const PostedScore& posted);

// The most a player's level bonus can be: the level reached with every stored score as
// experience, plus the most that the games the server has no score of could have given (a
// player's level-ups on the device alone are not held against them).
int levelBonusBound(long long storedExperience, long long gamesWithoutAScore);
