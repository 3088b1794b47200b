// A headless app on the generated asset folder (the build's, or LUSTRAX_ASSET_DIR) with one
// running scene and a layer, for the targets that put replies on real screens. Every request a
// screen sends fails at once: the proxy named for every host is the discard port, where nothing
// listens, so no input reaches a network.
#pragma once
#include <stdlib.h>

#include <memory>
#include <string>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/services/KeyValueStore.h"
#include "engine/ui/FontCache.h"
#include "fuzz/FuzzTemp.h"
#include "net/HttpTools.h"

namespace fuzzsupport {

struct AppFixture {
    AppFixture() {
        engine::setLogSink([](const std::string&) {});
        ::setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
        ::setenv("http_proxy", "http://127.0.0.1:9", 1);
        ::setenv("https_proxy", "http://127.0.0.1:9", 1);
        ::unsetenv("NO_PROXY");
        ::unsetenv("no_proxy");
        // Made before any exit handler the target registers, so that it is still there for it.
        engine::HttpClient::shared();
        const char* assets = ::getenv("LUSTRAX_ASSET_DIR");
        engine::FileUtils::setSearchPaths({assets ? assets : LUSTRAX_DEFAULT_ASSET_DIR});
        const std::string& data = scratchFolder("lustrax-fuzz-app");
        engine::FileUtils::setWritablePath(data);
        engine::KeyValueStore::shared().open(data + "/store.sqlite");
        app = std::make_unique<engine::HeadlessApp>(640, 1136);
        scene = engine::Scene::create();
        layer = engine::Layer::create();
        scene->addChild(layer);
        app->director()->runWithScene(scene);
        app->step();
    }
    ~AppFixture() {
        HttpTools::cancelAllRequest();
        app.reset();
        engine::HttpClient::shared().shutdown();
        engine::MainQueue::shared().clear();
        engine::FontCache::clear();
        engine::KeyValueStore::shared().close();
    }

    std::unique_ptr<engine::HeadlessApp> app;
    engine::Scene* scene = nullptr;
    engine::Layer* layer = nullptr;
};

}  // namespace fuzzsupport
