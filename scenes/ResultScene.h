// The hand-over from the game scene to the result scene: the game's score and crushed gems.
// The result scene itself keeps these two statics.
#pragma once

class ResultScene {
public:
    static int nScore;
    static int nGem;
};
