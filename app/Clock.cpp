// Clock and random generator wrappers.
#include "app/Clock.h"

#include <cstdlib>

#include "engine/base/WallClock.h"

std::time_t currentTimeSeconds() { return engine::WallClock::now(); }

std::tm localTimeOf(std::time_t when) { return engine::WallClock::localTime(when); }

void seedRandom(long seed) { srand48(seed); }

long randomNumber() { return lrand48(); }

void takeRandomState(unsigned short state[3]) {
    unsigned short probe[3] = {0x330e, 0, 0};
    const unsigned short* previous = seed48(probe);  // the state it had
    for (int i = 0; i < 3; ++i) state[i] = previous[i];
    seed48(state);
    // Three draws of the old sequence make the new state; the game draws from the old one.
    unsigned short next[3];
    for (unsigned short& n : next) n = static_cast<unsigned short>(lrand48() >> 11);
    seed48(next);
}
