// ClockCorrection: "getTimeOffset". Measures the device clock against the game server's
// ("/client/time") to the millisecond: several samples one after the other, keeping the one
// with the shortest round trip (its server reading is the least blurred by the network), and
// answers with the whole seconds through BridgeCallbacks::postSetTimeOffset and the rest
// through postSetTimeOffsetMillis. When the server cannot be reached the device clock stands
// (offset 0).
#pragma once

namespace ClockCorrection {
constexpr int kSamples = 5;
void measure();
}  // namespace ClockCorrection
