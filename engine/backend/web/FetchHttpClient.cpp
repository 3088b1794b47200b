// engine::HttpClient in the browser: each request is one fetch() with an AbortController, which
// both the time-outs (the whole transfer, and a server silent too long) and cancel() use; a reply past
// the body limit fails, as on the desktop. The browser calls back between frames; the completion is
// posted to MainQueue and its callback looked up only when that task runs, as on the desktop, so
// a cancel() after the completion was queued still wins. URLs are never logged: they carry keys.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "engine/base/MainQueue.h"
#include "engine/base/WallClock.h"
#include "engine/services/HttpClient.h"

// clang-format off
EM_JS(void, lx_fetch_start, (unsigned id, int post, const char* url, const char* body, int bodyLength,
                             const char* contentType, int timeoutMs, int stallMs, double maxBytes), {
    const requests = Module.lxFetches || (Module.lxFetches = new Map());
    const control = new AbortController();
    let failure = '';
    const stop = (why) => { failure = why; control.abort(); };
    const timer = setTimeout(() => stop('timed out'), timeoutMs);
    // A server silent this long (no headers, no next piece of the body) fails the request.
    let stall = 0;
    const alive = () => {
        clearTimeout(stall);
        if (stallMs > 0) stall = setTimeout(() => stop('the server stopped answering'), stallMs);
    };
    alive();
    requests.set(id, control);
    const init = {method: post ? 'POST' : 'GET', signal: control.signal, cache: 'no-store',
                  credentials: 'same-origin'};
    if (post) {
        init.body = HEAPU8.slice(body, body + bodyLength);
        const type = UTF8ToString(contentType);
        if (type) init.headers = {'Content-Type': type};
    }
    const finish = (status, bytes, error) => {
        clearTimeout(timer);
        clearTimeout(stall);
        if (!requests.delete(id)) return;  // cancelled
        const data = _malloc(Math.max(bytes.length, 1));
        HEAPU8.set(bytes, data);
        const errorLength = lengthBytesUTF8(error) + 1;
        const errorText = _malloc(errorLength);
        stringToUTF8(error, errorText, errorLength);
        _lx_fetch_done(id, status, data, bytes.length, errorText);
        _free(data);
        _free(errorText);
    };
    // The body piece by piece, so that a stall or a reply past the limit ends it early.
    const read = async (response) => {
        const reader = response.body.getReader();
        const pieces = [];
        let length = 0;
        for (;;) {
            const {done, value} = await reader.read();
            if (done) break;
            alive();
            length += value.length;
            if (maxBytes > 0 && length > maxBytes) {
                stop('the reply is larger than ' + maxBytes + ' bytes');
                throw new Error(failure);
            }
            pieces.push(value);
        }
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const piece of pieces) { bytes.set(piece, at); at += piece.length; }
        return bytes;
    };
    fetch(UTF8ToString(url), init)
        .then((response) => { alive(); return read(response).then((bytes) => finish(response.status, bytes, '')); })
        .catch((error) => finish(0, new Uint8Array(0),
                                 failure || String((error && error.message) || error || 'failed')));
});

EM_JS(void, lx_fetch_cancel, (unsigned id), {
    const requests = Module.lxFetches;
    const control = requests && requests.get(id);
    if (!control) return;
    requests.delete(id);
    control.abort();
});
// clang-format on

namespace engine {
namespace {

struct Pending {
    HttpClient::Callback callback;
    std::string tag;
    long long startedAtMillis = 0;
};

// Requests whose callback is still wanted, by id (one numbering for the page, whichever client
// sent them); the posted completions hold it weakly, so one that arrives after shutdown() finds
// nothing.
std::shared_ptr<std::map<unsigned long, Pending>>& pendingTable() {
    static auto* table = new std::shared_ptr<std::map<unsigned long, Pending>>(
        std::make_shared<std::map<unsigned long, Pending>>());
    return *table;
}

}  // namespace

static unsigned long g_nextFetchId = 1;

struct HttpClient::Impl {};

extern "C" EMSCRIPTEN_KEEPALIVE void lx_fetch_done(unsigned id, int status, const char* data, int length,
                                                   const char* error) {
    HttpResponse response;
    // The browser calls back as soon as the body is in: the clock correction's end of the round trip.
    response.finishedAtMillis = WallClock::nowMillis();
    response.responseCode = status;
    response.succeeded = status > 0;
    if (response.succeeded)
        response.body.assign(data, static_cast<size_t>(length));
    else
        response.errorText = error;
    std::weak_ptr<std::map<unsigned long, Pending>> weak = pendingTable();
    MainQueue::shared().post([weak, id, response = std::move(response)]() mutable {
        auto table = weak.lock();
        if (!table) return;
        auto found = table->find(id);
        if (found == table->end()) return;  // cancelled
        Pending pending = std::move(found->second);
        table->erase(found);
        response.tag = pending.tag;
        response.startedAtMillis = pending.startedAtMillis;
        if (pending.callback) pending.callback(response);
    });
}

HttpClient& HttpClient::shared() {
    static auto* client = new HttpClient();
    return *client;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() { shutdown(); }

unsigned long HttpClient::send(const HttpRequest& request, Callback callback) {
    const unsigned long id = g_nextFetchId++;
    (*pendingTable())[id] = Pending{std::move(callback), request.tag, WallClock::nowMillis()};
    const bool post = request.method == HttpRequest::Method::Post;
    const long seconds = request.readTimeoutSeconds > 0 ? request.readTimeoutSeconds : 30;
    lx_fetch_start(static_cast<unsigned>(id), post ? 1 : 0, request.url.c_str(), request.body.data(),
                   static_cast<int>(request.body.size()), request.contentType.c_str(),
                   static_cast<int>(seconds * 1000), static_cast<int>(request.stallTimeoutSeconds * 1000),
                   static_cast<double>(request.maxBodyBytes));
    return id;
}

void HttpClient::cancel(unsigned long id) {
    if (pendingTable()->erase(id) == 0) return;  // finished or cancelled before
    lx_fetch_cancel(static_cast<unsigned>(id));
}

void HttpClient::shutdown() {
    for (const auto& [id, pending] : *pendingTable()) lx_fetch_cancel(static_cast<unsigned>(id));
    pendingTable() = std::make_shared<std::map<unsigned long, Pending>>();
}

}  // namespace engine
