// The asynchronous HTTP client: GET and POST on one worker thread (libcurl's multi interface),
// at most 6 connections per host kept alive and reused, further requests waiting their turn.
// Completions are delivered on the main loop only (through MainQueue).
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::string body;  // POST body, sent as is
    std::string contentType = "application/x-www-form-urlencoded";
    long connectTimeoutSeconds = 10;
    long readTimeoutSeconds = 30;   // whole transfer
    long stallTimeoutSeconds = 10;  // a server silent this long fails the request (0: never)
    size_t maxBodyBytes = 0;        // a longer reply is cut off and fails; 0: no limit
    std::string tag;                // free text for the caller's bookkeeping
};

struct HttpResponse {
    bool succeeded = false;  // the transfer completed (any HTTP status); a time-out or a
                             // connection cut mid-body is a failure
    long responseCode = 0;   // HTTP status, 0 when no response arrived
    std::string body;        // body bytes (may be empty)
    std::string errorText;   // transport error when !succeeded
    std::string tag;         // copied from the request
    // WallClock milliseconds when the worker started the transfer and when it finished: the
    // round trip without the wait for the main loop (clock correction).
    long long startedAtMillis = 0;
    long long finishedAtMillis = 0;
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    static HttpClient& shared();

    // Queues the request; the callback runs later on the main thread, exactly once, unless the
    // request is cancelled first. Returns an id for cancel().
    unsigned long send(const HttpRequest& request, Callback callback);

    // The callback of that request will not run, even when its completion is already queued on
    // MainQueue; a transfer still in flight is aborted. Safe for ids that already completed.
    void cancel(unsigned long id);

    // Stops and joins the worker, drops pending callbacks (process end, tests). A later send()
    // starts a new worker.
    void shutdown();

    // Trusts the certificates of a PEM file besides the system's (a server with a certificate of
    // its own), for requests sent from now on; https is still verified. False, with the reason in
    // `error`, when the file cannot be read or holds no certificate.
    bool trustCertificates(const std::string& pemFile, std::string& error);

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
