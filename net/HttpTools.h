// HttpTools: every request to the game server. A GET or POST of a URL the caller built, sent by
// the engine's HTTP client; the reply body (or "error" on a transport failure) reaches a member
// function of the object that asked, on the main loop.
//
// A reply for a screen that is gone is dropped: the request holds a counted reference on its
// target, so the target is never destroyed under it, and a target that is a node receives the
// reply only while it is on stage. Targets that are not nodes (the managers) always receive it.
#pragma once
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {
struct HttpResponse;
}

// The reply method: a member of a class derived from engine::Ref taking the reply by value.
// Callers write static_cast<HttpCallback>(&MyScene::onReply).
typedef void (engine::Ref::*HttpCallback)(std::string);

class RequestHandler : public engine::Ref {
public:
    static RequestHandler* create(engine::Ref* target, HttpCallback callback);

    // Runs on the main thread when the engine's client has finished the request.
    void onHttpRequestCompleted(const std::string& tag, const engine::HttpResponse* response);

    HttpCallback pfnCallback = nullptr;
    engine::RefPtr<engine::Ref> pTarget;

private:
    RequestHandler() = default;
};

// One request in flight, as the pending list sees it.
class HttpRequestEntry : public engine::Ref {
public:
    static HttpRequestEntry* create(const std::string& tag, unsigned long id);
    const std::string& getTag() const { return szTag; }
    unsigned long getId() const { return nId; }

private:
    HttpRequestEntry() = default;
    std::string szTag;
    unsigned long nId = 0;
};

class HttpTools {
public:
    static void requestGet(const std::string& url, engine::Ref* target, HttpCallback callback);
    static void requestPost(const std::string& url, const std::string& body, engine::Ref* target,
                            HttpCallback callback);
    // Empties the pending list; the requests still complete and their replies are still delivered.
    static void cancelAllRequest();

    // The pending list (bookkeeping and log lines only).
    static std::vector<engine::RefPtr<HttpRequestEntry>>* vHttpRequests;
    static size_t pendingCount();

private:
    static void send(bool post, const std::string& url, const std::string& body, engine::Ref* target,
                     HttpCallback callback);
    friend class RequestHandler;
};
