// ClockCorrection: the offset between the device clock and the game server's.
#include "platform/ClockCorrection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameTime.h"
#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "engine/services/HttpClient.h"
#include "net/ServerApi.h"
#include "platform/DesktopSettings.h"

namespace {

using ClockCorrection::Sample;

// 9999-12-31 23:59:59 UTC.
constexpr long long kLastPlausibleMillis = 253402300799999LL;

// One measurement in progress; the chain of replies holds it.
struct Measurement {
    std::string url;
    std::vector<Sample> samples;
    int attempts = 0;
};

void useDeviceClock(const std::string& why) {
    engine::log("getTimeOffset: server time unavailable (%s); using the device clock", why.c_str());
    BridgeCallbacks::postSetTimeOffset(0);
}

const Sample& bestOf(const std::vector<Sample>& samples) {
    const Sample* best = &samples.front();
    for (const Sample& s : samples)
        if (s.roundTrip() < best->roundTrip()) best = &s;
    return *best;
}

// The server read its clock about half way through the round trip.
long long serverNowOf(const Sample& s) { return s.serverMillis + s.roundTrip() / 2; }

void finish(const Measurement& m) {
    const Sample* best = &bestOf(m.samples);
    const long long serverNow = serverNowOf(*best);
    int seconds = 0, millis = 0;
    ClockCorrection::offsetFromBest(m.samples, seconds, millis);
    engine::log(
        "getTimeOffset: best of %zu samples: server %lld ms at device %lld ms (device %+lld ms), "
        "round trip %lld ms; offset %d s %+d ms",
        m.samples.size(), serverNow, best->receivedAt, best->receivedAt - serverNow, best->roundTrip(),
        seconds, millis);
    // The part first, so that both are in place when the seconds reach the loading scene.
    BridgeCallbacks::postSetTimeOffsetMillis(millis);
    BridgeCallbacks::postSetTimeOffset(seconds);
}

void sendSample(std::shared_ptr<Measurement> m) {
    engine::HttpRequest request;
    request.url = m->url;
    request.connectTimeoutSeconds = 5;
    request.readTimeoutSeconds = 10;
    request.maxBodyBytes = 4096;
    engine::HttpClient::shared().send(request, [m](const engine::HttpResponse& response) {
        std::optional<long long> serverMillis;
        if (response.succeeded && response.responseCode == 200) {
            serverMillis = ClockCorrection::readServerMillis(response.body);
        }
        if (!serverMillis) {
            // One lost sample does not lose the others; with none, the server is away.
            std::string why = response.succeeded ? "bad reply" : response.errorText;
            if (m->samples.empty())
                useDeviceClock(why);
            else
                finish(*m);
            return;
        }
        // A device clock stepped during the sample (a negative round trip) makes it worthless.
        Sample sample{*serverMillis, response.startedAtMillis, response.finishedAtMillis};
        if (sample.roundTrip() >= 0) m->samples.push_back(sample);
        ++m->attempts;
        bool enough = m->attempts >= ClockCorrection::kSamples && !m->samples.empty();
        if (!enough && m->attempts < 2 * ClockCorrection::kSamples)
            sendSample(m);
        else if (m->samples.empty())
            useDeviceClock("the device clock kept jumping");
        else
            finish(*m);
    });
}

}  // namespace

std::optional<long long> ClockCorrection::readServerMillis(const std::string& body) {
    rapidjson::Document doc = parseToJson(body);
    if (!isOkReply(doc)) return std::nullopt;
    std::optional<long long> t = jsonInt64(doc, "t");
    if (!t || *t < 0 || *t > kLastPlausibleMillis) return std::nullopt;
    return t;
}

void ClockCorrection::offsetFromBest(const std::vector<Sample>& samples, int& seconds, int& millis) {
    const Sample& best = bestOf(samples);
    splitCycleCorrection(computeCycleCorrectionMillis(serverNowOf(best), best.receivedAt), seconds, millis);
}

void ClockCorrection::measure() {
    const std::string& url = DesktopSettings::current().timeUrl;
    if (url.empty()) {
        engine::log("getTimeOffset: no server time URL; using the device clock");
        BridgeCallbacks::postSetTimeOffset(0);
        return;
    }
    auto m = std::make_shared<Measurement>();
    m->url = url;
    sendSample(m);
}
