// Clock and random generator wrappers.
#include "app/Clock.h"

#include <cstdlib>

#include "engine/base/WallClock.h"

std::time_t currentTimeSeconds() { return engine::WallClock::now(); }

std::tm localTimeOf(std::time_t when) { return engine::WallClock::localTime(when); }

void seedRandom(long seed) { srand48(seed); }

long randomNumber() { return lrand48(); }
