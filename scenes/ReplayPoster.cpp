// ReplayPoster: the wait for the score, the posting and its two retries.
#include "scenes/ReplayPoster.h"

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "scenes/ScorePoster.h"

namespace {

// Sends a finished game's replay to the server, but only after its score has arrived.
// postAfterScore encodes the whole request up front and stores the poster as the latest one;
// waitForScore then polls the latest ScorePoster until it can send or has to drop the replay.
// callback sorts the server's reply and either ends the posting or schedules send again. Steps
// waiting in the scheduler hold their own reference, so a poster replaced by a newer one can still
// finish.
engine::RefPtr<ReplayPoster>& latestPosting() {
    // Never deleted, so no poster is destroyed during program exit, when the Director its
    // destructor calls may be gone.
    static auto* posting = new engine::RefPtr<ReplayPoster>();
    return *posting;
}
const char* const kLaterKey = "replayPosterLater";

// Every three bytes become four digits of six bits each, with equals signs filling a short last
// group: the single byte "M" gives "TQ==".
std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Without the unsigned cast, a byte above 127 could be sign-extended and overwrite the
        // other bits of n.
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(digits[(n >> 18) & 63]);
        out.push_back(digits[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? digits[n & 63] : '=');
    }
    return out;
}

// Rounds down where C++ division rounds towards zero: -1 by 120 gives -1, not 0. b must be
// positive.
long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// A number already in the stream wins; a negative one means it is worked out from the start
// second. Second 145 still gives game 0, 146 gives game 1 and 25 gives -1.
long long ReplayPoster::gameNumberOf(const ReplayStream& inputs) {
    if (inputs.game >= 0) return inputs.game;
    // Game g covers the seconds 120g + 26 .. 120g + 145 of the server's clock.
    return floorDiv(inputs.startSecond - 26, 120);
}

std::string ReplayPoster::body(const std::string& clientKey, long long game, const std::string& wire) {
    return "k=" + htmlEscapedString(clientKey) + "&g=" + std::to_string(game) +
           "&r=" + htmlEscapedString(base64(wire));
}

// Returns null when there are no frames or no address to post to. The caller does not own the
// result, and the score's posting must have begun before this call.
ReplayPoster* ReplayPoster::postAfterScore(const ReplayStream& inputs, int levelBonus,
                                           const std::string& clientKey) {
    if (inputs.frameSteps.empty() || getApi("PostReplay").empty()) return nullptr;
    ReplayStream stream = inputs;
    // Keeps the low eight bits only, so the bonus must lie within 0 to 255; 300 would become 44.
    stream.levelBonus = static_cast<std::uint8_t>(levelBonus);
    stream.game = gameNumberOf(inputs);
    auto* poster = new ReplayPoster();
    poster->szBody = body(clientKey, stream.game, encodeReplay(stream));
    latestPosting() = poster;
    poster->release();  // the RefPtr holds it
    // May send or drop at once, so the returned poster can already be past waiting.
    poster->waitForScore();
    return poster;
}

ReplayPoster* ReplayPoster::latest() { return latestPosting().get(); }

// Lets go of the reference only; a step already scheduled still runs.
void ReplayPoster::reset() { latestPosting().reset(); }

ReplayPoster::~ReplayPoster() {
    engine::Director::getInstance()->getScheduler()->unscheduleAllForOwner(this);
}

// One key is enough because waitForScore and callback each schedule at most one next step and then
// return.
void ReplayPoster::later(float seconds, void (ReplayPoster::*step)()) {
    engine::RefPtr<ReplayPoster> keep(this);  // until the step has run
    engine::Director::getInstance()->getScheduler()->schedule(
        this, kLaterKey, [keep, step](float) { (keep.get()->*step)(); }, 0, 0, seconds);
}

void ReplayPoster::waitForScore() {
    ScorePoster* score = ScorePoster::latest();
    // Looked up afresh at each check. With no score posting at all, the replay is dropped straight
    // away.
    if (!score || score->hasFailed()) {
        eState = State::Dropped;
        engine::log("PostReplay: the score did not arrive; no replay sent");
        return;
    }
    if (score->getState() == ScorePoster::State::Arrived) {
        send();
        return;
    }
    later(CHECK_SECONDS, &ReplayPoster::waitForScore);
}

void ReplayPoster::send() {
    // Set before the request goes out, since callback ignores replies in any other state.
    eState = State::Sending;
    ++nAttempts;
    HttpTools::requestPost(getApi("PostReplay"), szBody, this,
                           static_cast<HttpCallback>(&ReplayPoster::callback));
}

ReplayPoster::Answer ReplayPoster::answerOf(const std::string& reply, std::string& why) {
    rapidjson::Document doc = parseToJson(reply);
    const std::optional<std::string> status =
        doc.IsObject() ? jsonString(doc, "s") : std::optional<std::string>();
    // An unreadable reply, or one without a status, says nothing about what the server stored, so
    // it counts as worth repeating.
    if (!status) {
        why = "no answer";
        return Answer::TryAgain;
    }
    why = jsonString(doc, "msg").value_or("");
    if (why.empty()) why = *status;
    // A duplicate means an earlier attempt was stored although its reply got lost.
    if (*status == "OK" || *status == "Duplicate") return Answer::Arrived;
    // A server whose database is away for a moment stored nothing and says so.
    if (*status == "Unavailable" || *status == "Busy") return Answer::TryAgain;
    return Answer::Refused;
}

void ReplayPoster::callback(std::string reply) {
    if (eState != State::Sending) return;
    std::string why;
    const Answer answer = answerOf(reply, why);
    if (answer == Answer::Arrived) {
        eState = State::Arrived;
        engine::log("PostReplay: the game's replay arrived");
        return;
    }
    if (answer == Answer::Refused || nAttempts >= MAX_ATTEMPTS) {
        eState = State::Dropped;
        engine::log("PostReplay: %s%s", why.c_str(), answer == Answer::Refused ? "" : "; given up");
        return;
    }
    engine::log("PostReplay: %s (attempt %d); trying again", why.c_str(), nAttempts);
    // The pause grows with the attempts: 2 s after the first, 4 s after the second. The state
    // stays Sending meanwhile.
    later(2.0f * nAttempts, &ReplayPoster::send);
}
