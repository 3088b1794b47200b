// ReplayPoster: sends the inputs of the game just played ("PostReplay") once its score has
// arrived, so that the server can play the game again and check the score. The key and the game
// number tie the stream to the posted score; the stream carries the level bonus the score got.
// A transport failure or a busy server ("Unavailable", "Busy": nothing was stored) is tried again
// twice; a refusal ends it. Like the score poster it outlives the result scene.
#pragma once
#include <string>

#include "engine/base/Ref.h"
#include "game/replay/ReplayStream.h"

class ReplayPoster : public engine::Ref {
public:
    enum class State { WaitingForScore, Sending, Arrived, Dropped };
    static constexpr int MAX_ATTEMPTS = 3;
    static constexpr float CHECK_SECONDS = 0.5f;

    // Posts `inputs` (with `levelBonus`) after the latest score posting has arrived; nothing when
    // the stream is empty or that posting fails.
    static ReplayPoster* postAfterScore(const ReplayStream& inputs, int levelBonus,
                                        const std::string& clientKey);
    static ReplayPoster* latest();
    static void reset();

    // The game a stream belongs to: the one its board was dealt for, as the server named it; for
    // a server that did not name it, the game of the corrected second its scene was built in
    // (right only while the device's clock runs behind the server's, as a correction is only
    // known within a cycle).
    static long long gameNumberOf(const ReplayStream& inputs);
    // The form body: k, g and r (the wire form in base64).
    static std::string body(const std::string& clientKey, long long game, const std::string& wire);

    // What a "PostReplay" reply means: stored (or stored before), worth another try, or refused;
    // `why` is the refusal's text.
    enum class Answer { Arrived, TryAgain, Refused };
    static Answer answerOf(const std::string& reply, std::string& why);

    State getState() const { return eState; }
    void callback(std::string reply);

protected:
    ReplayPoster() = default;
    ~ReplayPoster() override;

private:
    void waitForScore();
    void send();
    void later(float seconds, void (ReplayPoster::*step)());

    std::string szBody;
    State eState = State::WaitingForScore;
    int nAttempts = 0;
};
