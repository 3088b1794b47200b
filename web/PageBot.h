// The page's bot mode: "/play/?bot=NAME" plays as a scripted player (bot/ScriptedPlayer) through
// the page's real screens, for end-to-end runs beside native clients. The e-mail and password
// come from the address's fragment ("#email=...&password=..."), which the browser never sends to
// a server; "cycles=N" sets the games to play (default 1).
#pragma once

namespace engine {
class WebApp;
}

// Starts the bot when the page's address asks for one; false when it does not.
bool startPageBot(engine::WebApp& app);
