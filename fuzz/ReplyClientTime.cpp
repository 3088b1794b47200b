// The "/client/time" reply: any text through the clock correction's reader, and a reading it
// takes through the offset arithmetic. Only an "OK" reply with a whole "t" in milliseconds is a
// reading; the offset is always a cycle second (0..119) and a rest of -500..499 ms.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "fuzz/FuzzRequire.h"
#include "net/ServerApi.h"
#include "platform/ClockCorrection.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    engine::WallClock::setUtcOffsetMinutes(345);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::optional<long long> t = ClockCorrection::readServerMillis(body);
    rapidjson::Document doc = parseToJson(body);
    if (!isOkReply(doc) || !jsonInt64(doc, "t")) require(!t);
    if (!t) return 0;
    require(*t == *jsonInt64(doc, "t"));
    // A reading taken a moment ago, and a slower one before it.
    const long long now = 1767261600123LL + static_cast<long long>(size) * 7919;
    std::vector<ClockCorrection::Sample> samples{{*t, now - 1500, now - 300}, {*t, now - 80, now}};
    int seconds = -1, millis = 9999;
    ClockCorrection::offsetFromBest(samples, seconds, millis);
    require(seconds >= 0 && seconds < 120 && millis >= -500 && millis < 500);
    return 0;
}
