// GameTime: the shared game clock. Turns the device's local time, corrected by the offset the
// platform supplies once at start-up, into the position inside the 120-second game cycle
// (26 to 145) that every synchronised client agrees on.
#pragma once

class GameTime {
public:
    GameTime(int minute, int second);

    // Stores the correction in seconds; a negative one is stored as its positive equivalent.
    void setOffset(int offset);
    // Reads the wall clock and recomputes nMinute, nSecond and nCycleTime. Call it right before
    // reading nCycleTime.
    void update();

    int nMinute = 0;     // minute of the local hour at the last update
    int nSecond = 0;     // second of the minute at the last update
    int nCycleTime = 0;  // 26 .. 145 at the last update
    int nOffset = 0;     // seconds added to the device time
};

// The offset that makes this device's cycle agree with a server whose clock reads serverMillis
// (epoch milliseconds) at the device's moment deviceMillis, whatever the device's own error and
// its time zone (which may be any number of minutes from UTC). Result in 0 .. 119.
int computeCycleOffset(long long serverMillis, long long deviceMillis);
