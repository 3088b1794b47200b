// ClockCorrection: "getTimeOffset". Measures the device clock against the game server's
// ("/client/time") and answers through BridgeCallbacks::postSetTimeOffset; the device clock
// (offset 0) when the server cannot be reached.
#pragma once

namespace ClockCorrection {
void measure();
}
