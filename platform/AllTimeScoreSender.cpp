// AllTimeScoreSender: scores to the server's all-time board.
#include "platform/AllTimeScoreSender.h"

#include <optional>

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "platform/AllTimeBoardPopup.h"
#include "platform/DesktopSettings.h"

// Posts scores to the all-time board and holds them back while the board's URL is unknown. submit
// either sends at once or queues the score and asks for the configuration; onConfig then stores
// the URLs and sends what was queued. onSubmitted only logs the outcome, so a failed score is not
// retried.
AllTimeScoreSender* AllTimeScoreSender::getInstance() {
    static AllTimeScoreSender* me = new AllTimeScoreSender();
    return me;
}

void AllTimeScoreSender::submit(int score) {
    if (g_szClientKey.empty()) {
        engine::log("submitScore: a guest has no all-time board entry; score %d not sent", score);
        return;
    }
    if (!getApi("SubmitScore").empty()) {
        send(score);
        return;
    }
    const std::string& configUrl = DesktopSettings::current().configUrl;
    if (configUrl.empty()) {
        engine::log("submitScore: no server configuration URL; score %d not sent", score);
        return;
    }
    // The first score waits for the configuration; later ones while it is on its way only
    // need the best of them.
    bool asking = !vWaiting.empty();
    vWaiting.push_back(score);
    // `asking` was read before the push; read afterwards it would always be true and no request
    // would start.
    if (!asking)
        HttpTools::requestGet(configUrl, this, static_cast<HttpCallback>(&AllTimeScoreSender::onConfig));
}

void AllTimeScoreSender::onConfig(std::string reply) {
    std::vector<int> waiting;
    // Emptied before any early return, so after a failed configuration the next submit asks again.
    waiting.swap(vWaiting);
    if (reply == "error" || !rememberAllTimeApis(reply) || getApi("SubmitScore").empty()) {
        engine::log("submitScore: the server's configuration has no all-time board; %zu score(s) not sent",
                    waiting.size());
        return;
    }
    // Each waiting score becomes its own POST, in the order submitted.
    for (int score : waiting) send(score);
}

void AllTimeScoreSender::onSubmitted(std::string reply) {
    if (reply == "error") {
        engine::log("submitScore: the server could not be reached");
        return;
    }
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) {
        std::optional<std::string> msg = doc.IsObject() ? jsonString(doc, "msg") : std::nullopt;
        engine::log("submitScore: refused: %s", msg ? msg->c_str() : "no reason given");
        return;
    }
    engine::log("submitScore: all-time best %lld, rank %lld", jsonInt64(doc, "bs").value_or(0),
                jsonInt64(doc, "rk").value_or(0));
}

// A configuration request already under way is not cancelled; its reply still stores the URLs but
// finds nothing to send.
void AllTimeScoreSender::clear() { vWaiting.clear(); }

void AllTimeScoreSender::send(int score) {
    // The key goes in the form body, which the request log shows redacted.
    std::string body = "k=" + htmlEscapedString(g_szClientKey) + "&s=" + std::to_string(score);
    HttpTools::requestPost(getApi("SubmitScore"), body, this,
                           static_cast<HttpCallback>(&AllTimeScoreSender::onSubmitted));
}
