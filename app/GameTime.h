// GameTime: the shared game clock. Turns the device's local time, corrected by the offset the
// platform supplies once at start-up, into the position inside the 120-second game cycle
// (26 to 145) that every synchronised client agrees on. The correction has a whole-second part
// (setOffset, what every platform gives) and, where the platform measures it, a sub-second part
// (setOffsetMillis), so that the cycle second changes when the server's does, not up to a second
// away from it. The per-second tick that screens hang their cycle-second decisions on is
// SecondTick (app/SecondTick.h).
#pragma once

class GameTime {
public:
    GameTime(int minute, int second);

    // Stores the correction in seconds; a negative one is stored as its positive equivalent.
    void setOffset(int offset);
    // The sub-second part of the correction in milliseconds (-999 .. 999), added on top of the
    // whole seconds. 0 until set, and where the platform gives whole seconds only.
    void setOffsetMillis(int millis);
    // Reads the wall clock and recomputes nMinute, nSecond, nCycleTime and nCorrectedSecond.
    // Call it right before reading nCycleTime.
    void update();

    int nMinute = 0;        // minute of the device's local hour at the last update
    int nSecond = 0;        // second of that minute at the last update
    int nCycleTime = 0;     // 26 .. 145 on the corrected clock at the last update
    int nOffset = 0;        // seconds added to the device time
    int nOffsetMillis = 0;  // and milliseconds on top of them
    // The corrected clock's second count at the last update: one more every second, across
    // cycles (so "has this moment passed" is a comparison), and nCycleTime is its cycle position.
    long long nCorrectedSecond = 0;

    // The cycle position (26 .. 145) of a corrected second count.
    static int cyclePosition(long long correctedSecond);
};

// The offset that makes this device's cycle agree with a server whose clock reads serverMillis
// (epoch milliseconds) at the device's moment deviceMillis, whatever the device's own error and
// its time zone (which may be any number of minutes from UTC). Result in 0 .. 119.
int computeCycleOffset(long long serverMillis, long long deviceMillis);
// The same to the millisecond: what the clock must add, 0 .. 119 999 ms.
long long computeCycleCorrectionMillis(long long serverMillis, long long deviceMillis);
// Splits a correction into the nearest whole seconds (0 .. 119, for setOffset) and the rest
// (-500 .. 499 ms, for setOffsetMillis).
void splitCycleCorrection(long long correctionMillis, int& seconds, int& millis);
