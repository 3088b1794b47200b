// ScorePoster: one posting with its retries.
#include "scenes/ScorePoster.h"

#include <algorithm>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"

namespace {
// Posts one score and repeats the attempt until it is stored, refused or out of time. Each reply
// either settles the state or schedules another send, with growing pauses. The latest poster is
// held here, so its outcome can be asked for after the scene that started it has gone.
engine::RefPtr<ScorePoster>& latestPosting() {
    static auto* posting = new engine::RefPtr<ScorePoster>();
    return *posting;
}
const char* const kRetryKey = "retryPostScore";
}  // namespace

ScorePoster* ScorePoster::post(const std::string& url, const std::string& body) {
    auto* poster = new ScorePoster();
    poster->szUrl = url;
    poster->szBody = body;
    latestPosting() = poster;
    poster->release();  // the RefPtr holds it
    poster->send();
    return poster;
}

ScorePoster* ScorePoster::latest() { return latestPosting().get(); }

void ScorePoster::reset() { latestPosting().reset(); }

ScorePoster::~ScorePoster() { engine::Director::getInstance()->getScheduler()->unscheduleAllForOwner(this); }

bool ScorePoster::windowOpen() {
    // The stored cycle second may be old, so the clock is refreshed first.
    GAMETIME->update();
    const int s = GAMETIME->nCycleTime;
    return s >= FIRST_POSTING_SECOND && s <= LAST_POSTING_SECOND;
}

void ScorePoster::send() {
    ++nAttempts;
    // The request holds this poster until its reply is handled.
    HttpTools::requestPost(szUrl, szBody, this, static_cast<HttpCallback>(&ScorePoster::callback));
}

void ScorePoster::callback(std::string reply) {
    // Once the outcome is settled, a further reply must not change it.
    if (eState != State::Sending) return;
    rapidjson::Document doc = parseToJson(reply);
    const std::optional<std::string> status =
        doc.IsObject() ? jsonString(doc, "s") : std::optional<std::string>();
    // A server whose database or connections are busy for a moment stored nothing: try again.
    if (status && (*status == "Unavailable" || *status == "Busy")) {
        engine::log("PostScore: the server is busy (%s, attempt %d)", status->c_str(), nAttempts);
        retryOrGiveUp();
        return;
    }
    // Covers a reply that is not a JSON object as well as one without "s".
    if (!status) {
        engine::log("PostScore: no answer (attempt %d)", nAttempts);
        retryOrGiveUp();
        return;
    }
    // A duplicate means the score is already stored, for example when an earlier attempt succeeded
    // but its reply was lost.
    if (*status == "OK" || *status == "Duplicate") {
        eState = State::Arrived;
        engine::log("Score posted successfully!");
        return;
    }
    eState = State::Refused;
    engine::log("PostScore refused: %s %s", status->c_str(), jsonString(doc, "msg").value_or("").c_str());
}

void ScorePoster::retryOrGiveUp() {
    if (!windowOpen()) {
        eState = State::NotSent;
        engine::log("PostScore: the posting window closed after %d attempts; the score was not sent",
                    nAttempts);
        return;
    }
    // This wait uses the value before doubling: 2 seconds now means 4 next time, unless the
    // longest pause is shorter.
    const float pause = fPause;
    fPause = std::min(fPause * 2, LONGEST_PAUSE_SECONDS);
    engine::RefPtr<ScorePoster> keep(this);  // until the retry has run
    engine::Director::getInstance()->getScheduler()->schedule(
        this, kRetryKey,
        [keep](float) {
            if (keep->eState != State::Sending) return;
            // Checked again because the window may have closed during the pause.
            if (!windowOpen()) {
                keep->eState = State::NotSent;
                engine::log("PostScore: the posting window closed after %d attempts; the score was not sent",
                            keep->nAttempts);
                return;
            }
            keep->send();
        },
        0, 0, pause);
}
