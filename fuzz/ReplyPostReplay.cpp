// The "PostReplay" reply: any text through the replay poster's reading of it. "OK" and
// "Duplicate" count as arrived; a busy server ("Unavailable", "Busy") or no status at all (a
// network failure, a reply that is not an object with a string "s") is worth another try; any
// other status is a refusal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "fuzz/FuzzRequire.h"
#include "net/ServerApi.h"
#include "scenes/ReplayPoster.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    using Answer = ReplayPoster::Answer;
    std::string why;
    const Answer answer = ReplayPoster::answerOf(reply, why);

    rapidjson::Document doc = parseToJson(reply);
    const std::optional<std::string> status = doc.IsObject() ? jsonString(doc, "s") : std::nullopt;
    if (!status)
        require(answer == Answer::TryAgain);
    else if (*status == "OK" || *status == "Duplicate")
        require(answer == Answer::Arrived);
    else if (*status == "Unavailable" || *status == "Busy")
        require(answer == Answer::TryAgain);
    else
        require(answer == Answer::Refused &&
                (why.empty() == (status->empty() && jsonString(doc, "msg").value_or("").empty())));
    return 0;
}
