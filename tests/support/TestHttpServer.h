// A tiny HTTP/1.1 server for tests: listens on 127.0.0.1 on a free port, answers by path with the
// handlers a test registers, keeps connections alive, records every request and counts the
// connections open at once. Handlers run on the server's connection threads.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct TestHttpRequest {
    std::string method;                          // "GET", "POST", ...
    std::string path;                            // without the query
    std::string query;                           // after '?', "" when none
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    int connection = 0;  // 1, 2, ... in the order connections were accepted
};

struct TestHttpReply {
    // How a broken server answers (after delayMs), each time closing the connection afterwards.
    enum class Fault {
        None,
        Drop,      // closes without a byte
        Truncate,  // declares the whole body, sends the first half
        Stall,     // sends the head and half the body, then nothing until the client gives up
        Garbage,   // sends `body` as it is instead of an HTTP reply
    };
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    int delayMs = 0;          // wait this long before answering (slow servers, time-outs)
    bool closeAfter = false;  // close the connection after this reply
    Fault fault = Fault::None;
};

class TestHttpServer {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;

    TestHttpServer();
    ~TestHttpServer();  // stops
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Binds 127.0.0.1 port 0 and starts accepting. Returns false when the socket cannot be made.
    bool start();
    // Closes the listening socket and every connection; joins all threads.
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + pathAndQuery (which starts with '/').
    std::string url(const std::string& pathAndQuery) const;

    // Exact path match (query ignored); unknown paths get 404 "not found". May be called while
    // running.
    void handle(const std::string& path, Handler handler);
    // Shorthand for a fixed reply.
    void reply(const std::string& path, int status, const std::string& body, int delayMs = 0);

    std::vector<TestHttpRequest> requests() const;
    size_t requestCount() const;
    // Waits until at least `count` requests arrived; false after timeoutMs.
    bool waitForRequests(size_t count, int timeoutMs) const;

    int openConnections() const { return open_; }
    int maxOpenConnections() const { return maxOpen_; }
    int acceptedConnections() const { return accepted_; }

private:
    void acceptLoop();
    void serve(int fd, int connection);
    bool sleepUnlessStopping(int ms) const;

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::map<std::string, Handler> handlers_;
    std::vector<TestHttpRequest> requests_;
    std::vector<std::thread> connectionThreads_;

    std::atomic<int> open_{0};
    std::atomic<int> maxOpen_{0};
    std::atomic<int> accepted_{0};
};

}  // namespace testsupport
