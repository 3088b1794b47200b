// AllTimeScoreSender: "submitScore(score)". Sends the signed-in player's score to the server's
// all-time board ("SubmitScore"); a guest has no entry. When the board's URL is not known yet it
// reads the server's configuration first; scores made meanwhile wait for it. Not a node, so its
// replies always arrive; it lives as long as the process, like the game's managers.
#pragma once
#include <string>
#include <vector>

#include "engine/base/Ref.h"

class AllTimeScoreSender : public engine::Ref {
public:
    static AllTimeScoreSender* getInstance();

    void submit(int score);
    void clear();  // drops the scores waiting for the configuration

    // Reply handlers (HttpTools).
    void onConfig(std::string reply);
    void onSubmitted(std::string reply);

private:
    AllTimeScoreSender() = default;
    void send(int score);

    std::vector<int> vWaiting;
};
