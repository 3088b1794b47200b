// PageBot: the scripted player run after every frame of the page.
#include "web/PageBot.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bot/ScriptedPlayer.h"
#include "engine/backend/web/WebApp.h"
#include "engine/base/Log.h"

// clang-format off
// One parameter of the query (`fromFragment` 0) or of the fragment (1); null when absent.
EM_JS(char*, lx_address_parameter, (const char* name, int fromFragment), {
    const text = fromFragment ? location.hash.replace(/^#/, "") : location.search;
    const value = new URLSearchParams(text).get(UTF8ToString(name));
    if (value === null) return 0;
    const length = lengthBytesUTF8(value) + 1;
    const out = _malloc(length);
    stringToUTF8(value, out, length);
    return out;
});
// clang-format on

namespace {

std::string addressParameter(const char* name, bool fromFragment) {
    char* text = lx_address_parameter(name, fromFragment ? 1 : 0);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

bool startPageBot(engine::WebApp& app) {
    ScriptedPlayer::Options options;
    options.name = addressParameter("bot", false);
    if (options.name.empty()) return false;
    options.email = addressParameter("email", true);
    options.password = addressParameter("password", true);
    const std::string cycles = addressParameter("cycles", false);
    if (!cycles.empty()) options.cycles = std::max(0, std::atoi(cycles.c_str()));
    if (options.email.empty() || options.password.empty()) {
        engine::log("Bot %s: the address names no e-mail and password (#email=...&password=...)",
                    options.name.c_str());
        return false;
    }
    // The page lives on after the bot is done: the bot is never destroyed.
    static ScriptedPlayer* bot = new ScriptedPlayer(options);
    static const std::string name = options.name;
    engine::log("Bot %s: playing %d game(s)", name.c_str(), options.cycles);
    app.setAfterFrame([] {
        static bool reported = false;  // once done, the person may play on
        if (reported) return;
        const ScriptedPlayer::State state = bot->update();
        if (state == ScriptedPlayer::State::Playing) return;
        if (state == ScriptedPlayer::State::Failed) {
            engine::log("Bot %s: failed: %s", name.c_str(), bot->getFailure().c_str());
        } else {
            std::string order;
            for (const std::string& player : bot->getLeaderboard())
                order += (order.empty() ? "" : ", ") + player;
            engine::log("Bot %s: done, %d game(s) started, %d ended; last instant leaderboard: %s",
                        name.c_str(), bot->getGamesStarted(), bot->getGamesEnded(), order.c_str());
        }
        reported = true;
    });
    return true;
}
