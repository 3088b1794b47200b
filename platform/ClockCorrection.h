// ClockCorrection: "getTimeOffset". Measures the device clock against the game server's
// ("/client/time") to the millisecond: several samples one after the other, keeping the one
// with the shortest round trip (its server reading is the least blurred by the network), and
// answers with the whole seconds through BridgeCallbacks::postSetTimeOffset and the rest
// through postSetTimeOffsetMillis. When the server cannot be reached the device clock stands
// (offset 0).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ClockCorrection {
constexpr int kSamples = 5;
void measure();

struct Sample {
    long long serverMillis;  // the server's clock as it answered
    long long sentAt, receivedAt;
    long long roundTrip() const { return receivedAt - sentAt; }
};

// The server's clock (milliseconds since the epoch) in a "/client/time" reply body; nullopt
// for a reply that is not one, or a reading no working clock gives (before 1970, after 9999).
std::optional<long long> readServerMillis(const std::string& body);

// The cycle offset from the sample with the shortest round trip: whole seconds (0..119) and the
// rest (-500..499 ms). `samples` is not empty.
void offsetFromBest(const std::vector<Sample>& samples, int& seconds, int& millis);
}  // namespace ClockCorrection
