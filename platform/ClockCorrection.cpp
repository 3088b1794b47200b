// ClockCorrection: the offset between the device clock and the game server's.
#include "platform/ClockCorrection.h"

#include <optional>

#include "app/GameTime.h"
#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/services/HttpClient.h"
#include "net/ServerApi.h"
#include "platform/DesktopSettings.h"

void ClockCorrection::measure() {
    const std::string& url = DesktopSettings::current().timeUrl;
    if (url.empty()) {
        engine::log("getTimeOffset: no server time URL; using the device clock");
        BridgeCallbacks::postSetTimeOffset(0);
        return;
    }
    engine::HttpRequest request;
    request.url = url;
    request.connectTimeoutSeconds = 5;
    request.readTimeoutSeconds = 10;
    long long sentAt = engine::WallClock::nowMillis();
    engine::HttpClient::shared().send(request, [sentAt](const engine::HttpResponse& response) {
        long long receivedAt = engine::WallClock::nowMillis();
        std::optional<long long> serverMillis;
        if (response.succeeded && response.responseCode == 200) {
            rapidjson::Document doc = parseToJson(response.body);
            if (isOkReply(doc)) serverMillis = jsonInt64(doc, "t");
        }
        if (!serverMillis) {
            engine::log("getTimeOffset: server time unavailable (%s); using the device clock",
                        response.succeeded ? "bad reply" : response.errorText.c_str());
            BridgeCallbacks::postSetTimeOffset(0);
            return;
        }
        // The server read its clock about half way through the round trip.
        long long roundTrip = receivedAt - sentAt;
        if (roundTrip < 0) roundTrip = 0;
        long long serverNow = *serverMillis + roundTrip / 2;
        int offset = computeCycleOffset(serverNow, receivedAt);
        engine::log("getTimeOffset: server %lld ms, device %lld ms, round trip %lld ms, offset %d", serverNow,
                    receivedAt, roundTrip, offset);
        BridgeCallbacks::postSetTimeOffset(offset);
    });
}
