// The "PostScore" reply: any text through the score poster's handler, once with the posting
// window open and once after it closed. "OK" and "Duplicate" count as arrived; a busy server,
// a reply that is not an object with a string "s", or a network failure is tried again while
// the window is open and given up after; any other status is a refusal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/director/Director.h"
#include "fuzz/FuzzRequire.h"
#include "net/ServerApi.h"
#include "scenes/ScorePoster.h"

using fuzzsupport::require;

namespace {

// A poster that sends nothing: the fuzzer hands it the reply.
struct Poster : ScorePoster {
    Poster() = default;
};

// Epoch second at cycle second `cycle` (UTC).
constexpr long long epochAtCycle(int cycle) { return 1767261600LL + cycle - 120; }

ScorePoster::State stateAfter(const std::string& reply, int cycleSecond, bool& retrying) {
    engine::WallClock::setFixed(epochAtCycle(cycleSecond));
    auto* poster = new Poster();
    poster->callback(reply);
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    retrying = scheduler->isScheduled(poster, "retryPostScore");
    const ScorePoster::State state = poster->getState();
    // The retry holds the poster; dropping it lets the poster go.
    scheduler->unscheduleAllForOwner(poster);
    poster->release();
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    engine::WallClock::setUtcOffsetMinutes(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    using State = ScorePoster::State;
    bool retryingOpen = false, retryingClosed = false;
    const State open = stateAfter(reply, 115, retryingOpen);
    const State closed = stateAfter(reply, 135, retryingClosed);
    require(!retryingClosed);

    rapidjson::Document doc = parseToJson(reply);
    const std::optional<std::string> status = doc.IsObject() ? jsonString(doc, "s") : std::nullopt;
    if (status && (*status == "OK" || *status == "Duplicate")) {
        require(open == State::Arrived && closed == State::Arrived && !retryingOpen);
    } else if (!status || *status == "Unavailable" || *status == "Busy") {
        require(open == State::Sending && retryingOpen && closed == State::NotSent);
    } else {
        require(open == State::Refused && closed == State::Refused && !retryingOpen);
    }
    return 0;
}
