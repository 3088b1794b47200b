// The game in the browser: the page the game server serves at "<base>/play/". The assets come
// packed with the page (mounted at /assets), settings live in the browser's storage, and the
// server is the page's own: its configuration at "<base>/client/ggs" and every operation at
// "<base>/<operation>". URL parameters: "start=game" goes straight to the shared game, "bot=NAME"
// plays as a scripted player (web/PageBot.h).
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "app/AppDelegate.h"
#include "engine/backend/web/WebApp.h"
#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "game/DirectStart.h"
#include "net/ServerApi.h"
#include "platform/DesktopPlatform.h"
#include "web/PageBot.h"

// clang-format off
// The page's address up to its "/play/" folder: the origin plus any path prefix a proxy adds.
EM_JS(char*, lx_page_base, (), {
    const path = location.pathname;
    const at = path.lastIndexOf('/play/');
    const base = location.origin + (at >= 0 ? path.substring(0, at) : "");
    const length = lengthBytesUTF8(base) + 1;
    const out = _malloc(length);
    stringToUTF8(base, out, length);
    return out;
});

EM_JS(char*, lx_page_parameter, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value === null) return 0;
    const length = lengthBytesUTF8(value) + 1;
    const out = _malloc(length);
    stringToUTF8(value, out, length);
    return out;
});

// The page shell shows what went wrong instead of a blank canvas.
EM_JS(void, lx_page_problem, (const char* text), {
    if (Module.showProblem) Module.showProblem(UTF8ToString(text));
});

EM_JS(void, lx_page_started, (), {
    if (Module.gameStarted) Module.gameStarted();
});
// clang-format on

namespace {

std::string takeText(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

std::string pageParameter(const char* name) { return takeText(lx_page_parameter(name)); }

}  // namespace

int main() {
    const std::string base = takeText(lx_page_base());
    engine::FileUtils::setSearchPaths({"/assets"});
    engine::FileUtils::setWritablePath("/data");
    engine::KeyValueStore::shared().open("lustrax");
    DesktopPlatform::setConfigUrl(base + "/client/ggs");
    setApiBase(base);

    // The page lives on after main() returns: the app and the delegate are never destroyed.
    static auto* app = new engine::WebApp();
    static auto* delegate = new AppDelegate();
    engine::WindowConfig config;
    const WindowAttributes attributes = AppDelegate::windowAttributes();
    config.title = APP_NAME;
    // The design size; the page's style sheet scales the canvas to the screen and SDL follows it.
    config.width = 640;
    config.height = 1136;
    config.vsync = false;  // the browser's frame callback paces the frames already
    config.redBits = attributes.redBits;
    config.greenBits = attributes.greenBits;
    config.blueBits = attributes.blueBits;
    config.alphaBits = attributes.alphaBits;
    config.depthBits = attributes.depthBits;
    config.stencilBits = attributes.stencilBits;
    std::string error;
    if (!app->open(config, &error)) {
        lx_page_problem(("The game cannot draw in this browser: " + error).c_str());
        return 1;
    }
    app->sdl().setLifecycleHandlers([] { delegate->applicationDidEnterBackground(); },
                                    [] { delegate->applicationWillEnterForeground(); });
    if (!delegate->applicationDidFinishLaunching()) {
        lx_page_problem("The game did not start.");
        return 1;
    }
    if (pageParameter("start") == "game") startSharedGameDirectly(DesktopPlatform::getConfigUrl());
    startPageBot(*app);
    engine::log("Web: page base %s", base.c_str());
    app->start([] { lx_page_started(); });
    return 0;
}
