// The test HTTP server: one accept thread and one thread per connection, all polling with a short
// time-out so that stop() needs nothing but a flag and the joins.
#include "tests/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace testsupport {
namespace {

// Speaks just enough HTTP/1.1 over loopback sockets for client code to be tested against a real
// connection. After start() the accept loop hands a new socket to a thread running serve(), which
// reads a request, records it, looks up a handler by path and sends the answer or the fault it
// asks for. The handler map, request list and thread list are shared under mutex_, while the
// counters and the stop flag are atomic. stop() ends the accept thread first, then the connection
// threads, and closes the listening socket last.
constexpr int kPollMs = 20;

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Strips the blanks around a header value, so " close" becomes "close". A value of nothing but
// blanks gives "", because begin is then npos.
std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t\r");
    return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        // A code outside the list still gets a well-formed status line, such as "HTTP/1.1 302
        // Status".
        default:
            return "Status";
    }
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a peer that
        // hung up into an error return; without it SIGPIPE could end the whole test process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TestHttpServer::TestHttpServer() = default;
TestHttpServer::~TestHttpServer() { stop(); }

bool TestHttpServer::start() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname() below reads back which one it
    // was for url().
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 128) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    // Cleared before the thread starts, or acceptLoop() could see the flag of an earlier stop()
    // and return at once. Handlers, recorded requests and counters survive such a restart.
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void TestHttpServer::stop() {
    // Makes a second call, or a call without a successful start(), do nothing. The destructor
    // relies on this when a test has already stopped the server.
    if (!acceptThread_.joinable()) return;
    stopping_ = true;
    // Joined first, so that no connection thread can be added after the list is taken below.
    acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The threads are moved out and joined without the lock, because serve() needs mutex_ to
        // record a request and would otherwise block the join for good.
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) thread.join();
    ::close(listenFd_);
    listenFd_ = -1;
}

std::string TestHttpServer::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

void TestHttpServer::handle(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later call for the same path replaces the handler; a request already being answered keeps
    // the copy it took.
    handlers_[path] = std::move(handler);
}

void TestHttpServer::reply(const std::string& path, int status, const std::string& body, int delayMs) {
    // Captures by value, since the handler runs later on a connection thread, when the caller's
    // arguments are gone.
    handle(path, [=](const TestHttpRequest&) {
        TestHttpReply answer;
        answer.status = status;
        answer.body = body;
        answer.delayMs = delayMs;
        return answer;
    });
}

std::vector<TestHttpRequest> TestHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t TestHttpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

// Counts from the server's construction, not from this call, so requests that arrived earlier also
// satisfy it. A request is counted before its handler runs, so true does not mean that it has been
// answered.
bool TestHttpServer::waitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

bool TestHttpServer::sleepUnlessStopping(int ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_) return false;
        // Sleeps in slices of at most 5 ms, so a long reply delay does not hold up stop().
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
    }
    return !stopping_;
}

void TestHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd waiting{listenFd_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int connection = ++accepted_;
        int now = ++open_;
        int seen = maxOpen_.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
        // this thread has stored now or another has stored a value at least as high.
        while (now > seen && !maxOpen_.compare_exchange_weak(seen, now)) {}
        std::lock_guard<std::mutex> lock(mutex_);
        connectionThreads_.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

void TestHttpServer::serve(int fd, int connection) {
    std::string buffer;
    // Reads until `buffer` holds at least `size` bytes; false when the peer closed or we stop.
    auto fill = [&](size_t size) {
        char chunk[16384];
        while (buffer.size() < size) {
            if (stopping_) return false;
            pollfd waiting{fd, POLLIN, 0};
            int ready = ::poll(&waiting, 1, kPollMs);
            // A time-out is no error here: the loop goes round to look at stopping_ again.
            if (ready <= 0) continue;
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        return true;
    };

    bool keepOpen = true;
    while (keepOpen && !stopping_) {
        size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            // Asks for one byte more than is held, which means "whatever comes next". The header
            // end is then searched again over the whole buffer, so it may be split between two
            // reads.
            if (!fill(buffer.size() + 1)) {
                keepOpen = false;
                break;
            }
        }
        if (!keepOpen) break;

        TestHttpRequest request;
        request.connection = connection;
        std::string head = buffer.substr(0, headerEnd);
        // Drops the head and its four-byte terminator. What remains is the body and perhaps the
        // start of the next request, so buffer must outlive one turn of the loop.
        buffer.erase(0, headerEnd + 4);
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        size_t space1 = requestLine.find(' ');
        size_t space2 = requestLine.find(' ', space1 + 1);
        request.method = requestLine.substr(0, space1);
        // For "GET /extras?n=Ann HTTP/1.1" the spaces are at 3 and 17, so the target is the 13
        // characters from 4. Its '?' at 7 splits it into "/extras" and "n=Ann", which is kept
        // undecoded.
        std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        size_t question = target.find('?');
        request.path = target.substr(0, question);
        if (question != std::string::npos) request.query = target.substr(question + 1);
        size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (position < head.size()) {
            size_t next = head.find("\r\n", position);
            if (next == std::string::npos) next = head.size();
            std::string line = head.substr(position, next - position);
            size_t colon = line.find(':');
            // A line without a colon is skipped, and a repeated header keeps its last value.
            if (colon != std::string::npos)
                request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
            position = next + 2;
        }
        // Without a Content-Length header the body is taken as empty, and fill(0) returns at once.
        size_t contentLength = 0;
        if (auto found = request.headers.find("content-length"); found != request.headers.end()) {
            contentLength = std::strtoul(found->second.c_str(), nullptr, 10);
        }
        if (!fill(contentLength)) break;
        request.body = buffer.substr(0, contentLength);
        buffer.erase(0, contentLength);

        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            auto found = handlers_.find(request.path);
            // The handler is copied so that it runs without the lock; it may take its time or call
            // requests() or handle() itself.
            if (found != handlers_.end()) handler = found->second;
        }
        arrived_.notify_all();

        TestHttpReply answer;
        if (handler) {
            answer = handler(request);
        } else {
            answer.status = 404;
            answer.body = "not found";
        }
        // The delay comes before the faults, so a dropped or garbled answer can be late as well.
        if (answer.delayMs > 0 && !sleepUnlessStopping(answer.delayMs)) break;
        using Fault = TestHttpReply::Fault;
        if (answer.fault == Fault::Drop) break;
        if (answer.fault == Fault::Garbage) {
            sendAll(fd, answer.body);
            break;
        }
        auto connectionHeader = request.headers.find("connection");
        if (answer.closeAfter ||
            (connectionHeader != request.headers.end() && lower(connectionHeader->second) == "close")) {
            // Settled before the response is built, because the Connection header has to announce
            // what the loop then does.
            keepOpen = false;
        }
        std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) +
                               "\r\n" + "Content-Type: " + answer.contentType + "\r\n" +
                               "Content-Length: " + std::to_string(answer.body.size()) + "\r\n" +
                               (keepOpen ? "Connection: keep-alive\r\n" : "Connection: close\r\n") + "\r\n" +
                               answer.body;
        if (answer.fault == Fault::Truncate || answer.fault == Fault::Stall) {
            // Content-Length still declares the full body. With 5 bytes of body, (5 + 1) / 2 = 3
            // are held back and 2 are sent; an empty body has nothing to hold back.
            sendAll(fd, response.substr(0, response.size() - (answer.body.size() + 1) / 2));
            // A stalled server keeps the connection open and silent until the client hangs up.
            while (answer.fault == Fault::Stall && !stopping_ && fill(buffer.size() + 1)) {}
            break;
        }
        if (!sendAll(fd, response)) break;
    }
    ::close(fd);
    --open_;
}

}  // namespace testsupport
