// Starting the shared game directly (the desktop's "--start game"), until the main scene leads
// there: measures the clock offset, fetches the configuration and the current board as sign-in
// does, then opens the running game, or waits for the next one when the running one can no
// longer be joined.
#pragma once
#include <string>

namespace engine {
class Scene;
}

// Runs (or replaces the running scene with) the waiting scene that leads into the game.
// configUrl is the server's ".../client/ggs".
void startSharedGameDirectly(const std::string& configUrl);

// The waiting scene itself, for callers that want to run it their own way.
engine::Scene* createDirectStartScene(const std::string& configUrl);

// True when a game scene opened at this cycle second can still be played (26 to 108).
bool isJoinableSecond(int cycleSecond);
