// HTTP/1.1 on Boost.Beast: keep-alive, a deadline for every request read (which is also the
// idle keep-alive time-out), caps on open connections overall and per address, small header
// and body limits, one event loop per I/O thread (one per core by default), and a graceful stop.
// A connection over a cap gets a 503 with a JSON body before it is closed.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/src/Api.h"
#include "server/src/Metrics.h"
#include "server/src/StaticFiles.h"

namespace lustrax::server {

struct HttpOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;  // 0: any free port
    int threads = 0;             // I/O threads, each with its own event loop; 0: one per core
    int maxConnections = 20000;
    int maxConnectionsPerAddress = 1000;
    int readTimeoutMs = 5000;  // a whole request, and the wait for the next one on a kept connection
    int headerLimit = 8 * 1024;
    int bodyLimit = 8 * 1024;
    int replayBodyLimit = 96 * 1024;    // PostReplay's: a whole game's inputs (tens of KB in base64)
    int shutdownGraceMs = 10000;        // how long in-flight requests get when stopping
    const StaticFiles* page = nullptr;  // the browser page at /play/, when one is served
    // Reverse proxies whose X-Forwarded-For is believed: behind them the client is the last
    // address the proxies added, for the rate limits, the per-address cap and the log. Nobody
    // else's header counts.
    std::vector<std::string> trustedProxies;
};

class HttpServer {
public:
    HttpServer(Api& api, Metrics& metrics, HttpOptions options);
    ~HttpServer();
    // Binds and listens; throws on failure. Returns the bound port.
    unsigned short listen();
    // Serves until stop() or SIGTERM/SIGINT; returns once every connection has finished.
    void run();
    // Stops accepting, lets requests in flight finish, closes idle connections. Thread-safe.
    void stop();

    struct Impl;  // the connections' shared state; opaque outside HttpServer.cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lustrax::server
