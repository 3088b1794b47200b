// The server's clock: the system clock plus a fixed offset (--clock-offset-ms), so that tests
// and rehearsals can place a server at any cycle second without waiting.
#pragma once
#include <chrono>
#include <cstdint>

namespace lustrax::server {

class Clock {
public:
    explicit Clock(std::int64_t offsetMs = 0) : offsetMs_(offsetMs) {}
    std::int64_t nowMs() const {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offsetMs_;
    }
    std::int64_t offsetMs() const { return offsetMs_; }

private:
    std::int64_t offsetMs_;
};

}  // namespace lustrax::server
