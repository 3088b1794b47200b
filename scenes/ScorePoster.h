// ScorePoster: gets a game's score to the server ("PostScore"). A network failure, a reply that
// is not JSON, or a server that says it is busy ("Unavailable", "Busy") is retried, after 1, 2, 4, then 8 seconds, while the server's posting window
// is open (until cycle second 129). The server takes one score per player and game, so a repeat
// is safe and "Duplicate" means an earlier try arrived. "Closed" or any other refusal stops.
// The poster outlives the result scene (a player may leave it at once): it keeps itself until it
// is done, and the latest one tells any screen whether the score arrived.
#pragma once
#include <string>

#include "engine/base/Ref.h"

class ScorePoster : public engine::Ref {
public:
    enum class State {
        Sending,  // waiting for a reply or a retry
        Arrived,  // "OK" or "Duplicate"
        Refused,  // "Closed" or another refusal: it will not count
        NotSent,  // the window closed before any try got through
    };
    static constexpr int LAST_POSTING_SECOND = 129;
    static constexpr int FIRST_POSTING_SECOND = 108;
    static constexpr float FIRST_PAUSE_SECONDS = 1;
    static constexpr float LONGEST_PAUSE_SECONDS = 8;

    // Starts posting `body` to `url` and makes it the latest posting.
    static ScorePoster* post(const std::string& url, const std::string& body);
    // The latest posting, or null.
    static ScorePoster* latest();
    // Forgets the latest posting (its retries stop).
    static void reset();

    State getState() const { return eState; }
    bool hasFailed() const { return eState == State::Refused || eState == State::NotSent; }
    int getAttempts() const { return nAttempts; }

    void callback(std::string reply);

protected:
    ScorePoster() = default;
    ~ScorePoster() override;

private:
    void send();
    void retryOrGiveUp();
    static bool windowOpen();

    std::string szUrl, szBody;
    State eState = State::Sending;
    int nAttempts = 0;
    float fPause = FIRST_PAUSE_SECONDS;
};
