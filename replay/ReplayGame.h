// ReplayGame: plays a recorded game again from its inputs (game/replay/ReplayStream.h) through a
// real GameScene on the headless engine, at full speed, with or without drawing, and gives its
// score and crushed gems. The game's code decides everything, exactly as when it was played.
// It runs its own HeadlessApp: call it when no other one is alive. The process-wide state it
// needs (the board source, the player's powerup stock, the game clock) is set for the replay and
// put back afterwards.
#pragma once
#include <string>

#include "game/replay/ReplayStream.h"

struct ReplayOutcome {
    bool ended = false;   // the game reached its end within the stream
    int score = 0;        // the game's score, before the level bonus
    int gems = 0;         // gems crushed
    unsigned frames = 0;  // frames run
    std::string error;    // why it did not end, when it did not
};

ReplayOutcome replayGame(const ReplayStream& stream, bool draw = false);
