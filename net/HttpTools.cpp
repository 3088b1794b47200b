// HttpTools: requests over the engine's HTTP client, the pending list and reply delivery.
#include "net/HttpTools.h"

#include <cstring>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/services/HttpClient.h"
#include "net/Redact.h"

// Sends GET and POST requests and hands each reply to a member function of the object that asked.
// requestGet and requestPost both go through send, which wraps target and callback in a
// RequestHandler, gives the HTTP client a lambda that holds it, and adds an entry to the shared
// pending list. When the client finishes, onHttpRequestCompleted removes an entry with the same
// tag and calls the target. The list is created on the first send and takes no part in delivery,
// so emptying it stops no request.
std::vector<engine::RefPtr<HttpRequestEntry>>* HttpTools::vHttpRequests = nullptr;

namespace {

// A game's replay is tens of KB of base64 that says nothing to a reader of the log: its size will do.
bool isReplayUpload(const std::string& url) {
    // The query is cut off first so that the operation name is compared with the end of the path;
    // with no '?' the whole URL is taken. The length test below keeps the subtraction from
    // wrapping on a short path.
    const std::string path = url.substr(0, url.find('?'));
    const std::string op = "/PostReplay";
    return path.size() >= op.size() && path.compare(path.size() - op.size(), op.size(), op) == 0;
}

}  // namespace

// The caller owns the reference that comes with new and must release it once a RefPtr holds the
// object, as send does.
RequestHandler* RequestHandler::create(engine::Ref* target, HttpCallback callback) {
    auto* handler = new RequestHandler();
    handler->pTarget = target;
    handler->pfnCallback = callback;
    return handler;
}

HttpRequestEntry* HttpRequestEntry::create(const std::string& tag, unsigned long id) {
    auto* entry = new HttpRequestEntry();
    entry->szTag = tag;
    entry->nId = id;
    return entry;
}

size_t HttpTools::pendingCount() { return vHttpRequests ? vHttpRequests->size() : 0; }

void HttpTools::requestGet(const std::string& url, engine::Ref* target, HttpCallback callback) {
    send(false, url, std::string(), target, callback);
}

void HttpTools::requestPost(const std::string& url, const std::string& body, engine::Ref* target,
                            HttpCallback callback) {
    send(true, url, body, target, callback);
}

void HttpTools::send(bool post, const std::string& url, const std::string& body, engine::Ref* target,
                     HttpCallback callback) {
    if (!vHttpRequests) vHttpRequests = new std::vector<engine::RefPtr<HttpRequestEntry>>();
    // Only the log line gets the redacted text; the request carries the URL as it was passed.
    engine::log("http url : %s", redactSecrets(url).c_str());

    engine::HttpRequest request;
    request.method = post ? engine::HttpRequest::Method::Post : engine::HttpRequest::Method::Get;
    request.url = url;
    request.contentType.clear();  // no header of our own
    if (post) {
        request.body = std::string(body.c_str());  // up to the first zero byte
        if (isReplayUpload(url)) {
            engine::log("http parm : %zu bytes", request.body.size());
        } else {
            engine::log("http parm : %s", redactSecrets(request.body).c_str());
        }
    }

    // The handler and the entry live as long as the engine's callback holds them.
    engine::RefPtr<RequestHandler> handler(RequestHandler::create(target, callback));
    handler->release();  // the RefPtr holds the only reference
    std::string tag = std::to_string(vHttpRequests->size());
    request.tag = tag;

    // The lambda's copy of handler keeps it, and through pTarget the target, alive after send
    // returns.
    unsigned long id =
        engine::HttpClient::shared().send(request, [handler, tag](const engine::HttpResponse& response) {
            handler->onHttpRequestCompleted(tag, &response);
        });
    engine::RefPtr<HttpRequestEntry> entry(HttpRequestEntry::create(tag, id));
    entry->release();
    vHttpRequests->push_back(entry);
    engine::log("New Http Request was added! %d", static_cast<int>(vHttpRequests->size()));
}

void RequestHandler::onHttpRequestCompleted(const std::string& tag, const engine::HttpResponse* response) {
    // A handler delivers at most once: pTarget is cleared below, so a second call ends here.
    if (!response || !pTarget) return;
    if (!tag.empty()) engine::log("%s completed", tag.c_str());

    auto* list = HttpTools::vHttpRequests;
    if (list) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if ((*it)->getTag() == tag) {
                // erase makes the iterator invalid, so the loop must stop after it. The entry goes
                // before the callback runs, which may itself send a request and grow the list.
                list->erase(it);
                engine::log("A Http Request was removed! %d", static_cast<int>(list->size()));
                break;
            }
        }
    }

    engine::log("response code: %d", static_cast<int>(response->responseCode));
    std::string reply;
    if (!response->succeeded) {
        engine::log("response failed");
        engine::log("error buffer: %s", response->errorText.c_str());
        reply = "error";
    } else {
        reply = response->body;
        engine::log("response:%s", redactSecrets(reply).c_str());
    }

    // Keep the target alive for the call even if the handler is dropped meanwhile.
    engine::RefPtr<engine::Ref> target = pTarget;
    pTarget.reset();
    if (auto* node = dynamic_cast<engine::Node*>(target.get()); node && !node->isRunning()) {
        engine::log("reply dropped: its screen is gone");
        return;
    }
    (target.get()->*pfnCallback)(std::move(reply));
}

void HttpTools::cancelAllRequest() {
    if (!vHttpRequests || vHttpRequests->empty()) return;
    vHttpRequests->clear();
    engine::log("All Http Requests were removed! %d", static_cast<int>(vHttpRequests->size()));
}
