// The game's only doors to the calendar clock and the C library's random generator: time and
// local time come from engine::WallClock so tests can set them; lrand48 stays the one generator.
#pragma once
#include <ctime>

std::time_t currentTimeSeconds();
std::tm localTimeOf(std::time_t when);

void seedRandom(long seed);
long randomNumber();  // lrand48: 0 .. 2^31-1
// Hands over the generator's state (as nrand48 takes it, so a game draws the numbers lrand48 would
// have drawn) and moves the generator on to an unrelated state, so that the next game's numbers
// are not this game's again.
void takeRandomState(unsigned short state[3]);
