// The HTTP layer. One event loop per I/O thread, each an io_context of its own: a connection
// lives on one loop for its whole life, so nothing a request touches on its way in or out is
// shared with another thread and no strand is needed. Loop 0 also runs the acceptor, the signals
// and the stop sequence; it hands each new connection to the next loop in turn.
//
// Time-outs: a session notes its deadline when it starts to read a request or write a reply; a
// sweep per loop, a few times a second, closes the sessions past theirs. No timer is armed or
// cancelled per request.
//
// Stopping closes the acceptor, cancels the reads of idle connections and lets every request
// already read get its reply.
//
// Caps: a connection over the overall or the per-address cap is answered 503 with a JSON body,
// then closed once the client has finished sending (closing with its request unread would reset
// the connection and lose the reply). Connections from a trusted proxy count against the address
// of the client each request names, from that request on.
#include "server/src/HttpServer.h"

#include <utility>  // Boost 1.74 asio needs std::exchange declared first

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/src/ForwardedFor.h"
#include "server/src/Log.h"
#include "server/src/WakeBatch.h"

namespace lustrax::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* OVER_CAP_BODY =
    "{\"s\":\"Busy\",\"msg\":\"The server has too many connections; please try again in a moment.\"}";

class Session;

// One I/O thread's loop and the sessions on it (touched by that thread only, but for `later`).
struct Loop {
    explicit Loop(int sweepMs) : sweepPeriod(sweepMs), sweep(ioc) {}

    // Runs `answer` on this loop, from any thread. Replies that become ready together (a score
    // batch's) share one wake-up of the loop instead of taking its lock and waking it each.
    void later(std::function<void()> answer) {
        bool wake;
        {
            std::lock_guard lock(laterMutex);
            laterQueue.push_back(std::move(answer));
            wake = !laterPosted;
            laterPosted = true;
        }
        if (wake) WakeBatch::wake(this, [this] { net::post(ioc, [this] { runLater(); }); });
    }

    std::unordered_set<Session*> sessions;  // before ioc: sessions destroyed with it still find it
    std::chrono::milliseconds sweepPeriod;
    std::mutex laterMutex;
    std::vector<std::function<void()>> laterQueue;
    bool laterPosted = false;
    net::io_context ioc{1};
    net::steady_timer sweep;

private:
    void runLater() {
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard lock(laterMutex);
            ready.swap(laterQueue);
            laterPosted = false;
        }
        for (auto& answer : ready) answer();
    }
};

struct HttpServer::Impl {
    Impl(Api& a, Metrics& m, HttpOptions o);

    void accept();
    void onAccept(beast::error_code ec, tcp::socket socket, Loop& loop);
    void doStop();
    void sweep(Loop& loop);
    void sessionGone(const std::string& counted);
    // Moves a proxied connection's count from `counted` to `client`; false when the client is at
    // its cap (the count stays where it was).
    bool recount(std::string& counted, const std::string& client);
    void refuse(tcp::socket socket, Loop& loop);
    ~Impl() { destroying = true; }

    // Declared before the loops so that sessions destroyed with them still find them.
    Api& api;
    Metrics& metrics;
    HttpOptions opt;
    std::atomic<bool> stopping{false};
    std::atomic<bool> destroying{false};
    std::mutex mutex;  // guards the connection counts
    std::unordered_map<std::string, int> perAddress;
    int open = 0;
    std::atomic<int> refusing{0};  // over-cap connections still being answered

    std::vector<std::unique_ptr<Loop>> loops;
    std::size_t nextLoop = 0;
    // On loop 0.
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::signal_set> signals;
    std::optional<net::steady_timer> graceTimer;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    // `counted`: the address the connection counts against ("" for one from a trusted proxy,
    // until its first request names the client).
    Session(HttpServer::Impl& srv, Loop& loop, tcp::socket&& socket, std::string peer, std::string counted)
        : srv_(srv),
          loop_(loop),
          socket_(std::move(socket)),
          peer_(std::move(peer)),
          client_(peer_),
          counted_(std::move(counted)),
          proxied_(counted_.empty()) {}

    ~Session() {
        loop_.sessions.erase(this);
        srv_.sessionGone(counted_);
    }

    // On the session's loop.
    void start() {
        loop_.sessions.insert(this);
        doRead();
    }

    // A connection waiting for its next request closes now.
    void closeIfIdle() {
        if (reading_) cancel();
    }

    void closeIfLate(SteadyClock::time_point now) {
        if ((reading_ || writing_) && now >= deadline_) cancel();
    }

private:
    void doRead() {
        if (srv_.stopping) return close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(srv_.opt.headerLimit));
        // The parser holds a declared Content-Length against the limit as soon as the header is
        // in, before onHeader knows the operation: the largest limit here, each operation's own
        // limit in onHeader.
        parser_->body_limit(
            static_cast<std::uint64_t>(std::max(srv_.opt.bodyLimit, srv_.opt.replayBodyLimit)));
        deadline_ = SteadyClock::now() + std::chrono::milliseconds(srv_.opt.readTimeoutMs);
        reading_ = true;
        http::async_read_header(socket_, buffer_, *parser_,
                                beast::bind_front_handler(&Session::onHeader, shared_from_this()));
    }

    // The header is in: an operation with a body limit of its own gets it before the body.
    void onHeader(beast::error_code ec, std::size_t n) {
        if (ec || parser_->is_done()) return onRead(ec, n);
        std::string_view target(parser_->get().target().data(), parser_->get().target().size());
        const std::uint64_t limit = static_cast<std::uint64_t>(
            target.substr(0, target.find('?')) == "/PostReplay" ? srv_.opt.replayBodyLimit
                                                                : srv_.opt.bodyLimit);
        // A declared length is not checked again once the header is parsed; a chunked body is,
        // chunk by chunk, against the limit set here.
        if (parser_->content_length() && *parser_->content_length() > limit)
            return onRead(http::error::body_limit, n);
        parser_->body_limit(limit);
        http::async_read(socket_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t) {
        reading_ = false;
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted) return close();
        if (ec) {
            if (ec.category() == http::make_error_code(http::error::bad_target).category()) {
                // A request we cannot parse: say so once and hang up.
                int status = ec == http::error::body_limit     ? 413
                             : ec == http::error::header_limit ? 431
                                                               : 400;
                const char* body =
                    status == 413   ? "{\"s\":\"Error\",\"msg\":\"The request body is too large.\"}"
                    : status == 431 ? "{\"s\":\"Error\",\"msg\":\"The request headers are too large.\"}"
                                    : "{\"s\":\"Error\",\"msg\":\"Malformed request.\"}";
                // The rest of the request is still on its way: it is read and dropped before the
                // connection closes, or closing would reset it and the client lose this reply.
                unread_ = true;
                headOnly_ = false;
                return reply(status, body, "application/json", false, "malformed", Outcome::Refused,
                             SteadyClock::now());
            }
            return close();
        }
        auto started = SteadyClock::now();
        auto& req = parser_->get();
        // HEAD: the head of what GET would answer, never its body (a body here would be read
        // as the start of the next reply on a kept-alive connection).
        headOnly_ = req.method() == http::verb::head;
        // An HTTP/1.1 request names exactly one Host.
        if (req.version() >= 11 && req.count(http::field::host) != 1) {
            return reply(400, "{\"s\":\"Error\",\"msg\":\"The request needs one Host header.\"}",
                         "application/json", false, "malformed", Outcome::Refused, started);
        }
        std::string_view target(req.target().data(), req.target().size());
        std::size_t q = target.find('?');
        std::string_view path = target.substr(0, q);
        std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
        bool keepAlive = req.keep_alive();
        if (proxied_) {
            auto forwarded = req.find("X-Forwarded-For");
            client_ = clientAddress(peer_,
                                    forwarded == req.end() ? std::string_view()
                                                           : std::string_view(forwarded->value().data(),
                                                                              forwarded->value().size()),
                                    srv_.opt.trustedProxies);
            if (!srv_.recount(counted_, client_)) {
                srv_.metrics.connectionRejected();
                return reply(503, std::string(OVER_CAP_BODY), "application/json", false, "over_cap",
                             Outcome::Refused, started);
            }
        }
        if (path == "/metrics" && (req.method() == http::verb::get || headOnly_)) {
            return reply(200, srv_.metrics.render(), "text/plain; version=0.0.4", keepAlive, "metrics",
                         Outcome::Ok, started);
        }
        const std::string_view method(req.method_string().data(), req.method_string().size());
        if (srv_.opt.page) {
            auto field = [&req](http::field f) {
                auto it = req.find(f);
                return it == req.end() ? std::string_view()
                                       : std::string_view(it->value().data(), it->value().size());
            };
            StaticRequest sr{method, path, field(http::field::if_none_match),
                             field(http::field::accept_encoding)};
            if (auto page = srv_.opt.page->serve(sr)) {
                return reply(page->status, std::move(page->body), page->contentType, keepAlive, "page",
                             page->status < 400 ? Outcome::Ok : Outcome::Refused, started, page->headers);
            }
        }
        ApiRequest ar{method, path, query, req.body(), client_};
        ApiResponse res = srv_.api.handle(ar);
        if (!res.pending) return answer(std::move(res), keepAlive, started);
        // Back on this loop when it is ready; the loop keeps running until then.
        res.pending->then([self = shared_from_this(), work = net::make_work_guard(loop_.ioc), keepAlive,
                           started](ApiResponse later) {
            self->loop_.later([self, work, later = std::move(later), keepAlive, started]() mutable {
                self->answer(std::move(later), keepAlive, started);
            });
        });
    }

    void answer(ApiResponse res, bool keepAlive, SteadyClock::time_point started) {
        Outcome outcome = res.error ? Outcome::Error : res.ok ? Outcome::Ok : Outcome::Refused;
        reply(res.status, std::move(res.body), res.contentType, keepAlive, res.op, outcome, started);
    }

    // `headers`: extra lines, each ending in "\r\n" (API replies are never cached).
    void reply(int status, std::string body, std::string_view type, bool keepAlive, std::string_view op,
               Outcome outcome, SteadyClock::time_point started,
               std::string_view headers = "Cache-Control: no-store\r\n") {
        // The head is written by hand (what Beast's serializer would write, for a fraction of its
        // cost on these small replies) and sent with the body as it is, without copying it.
        keepAlive_ = keepAlive && !srv_.stopping;
        auto reason = http::obsolete_reason(static_cast<http::status>(status));
        head_.clear();
        head_ += "HTTP/1.1 ";
        head_ += std::to_string(status);
        head_ += ' ';
        head_.append(reason.data(), reason.size());
        head_ += "\r\nServer: lustrax-server\r\nContent-Type: ";
        head_ += type;
        head_ += "\r\n";
        head_ += headers;
        if (!keepAlive_) head_ += "Connection: close\r\n";
        head_ += "Content-Length: ";
        head_ += std::to_string(body.size());
        head_ += "\r\n\r\n";
        body_ = std::move(body);
        auto now = SteadyClock::now();
        double seconds = std::chrono::duration<double>(now - started).count();
        srv_.metrics.record(Metrics::opIndex(op), outcome, seconds);
        if (logEnabled(LogLevel::Info)) {
            static const char* const OUTCOMES[] = {"ok", "refused", "error"};
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.3f", seconds * 1000);
            logLine(LogLevel::Info, "event=access op=" + logValue(op) + " status=" + std::to_string(status) +
                                        " outcome=" + OUTCOMES[static_cast<int>(outcome)] + " ms=" + ms +
                                        " peer=" + client_);
        }
        deadline_ = now + std::chrono::milliseconds(srv_.opt.readTimeoutMs);
        writing_ = true;
        std::array<net::const_buffer, 2> buffers{net::buffer(head_), net::buffer(body_)};
        if (headOnly_) buffers[1] = net::const_buffer();
        net::async_write(socket_, buffers, beast::bind_front_handler(&Session::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code ec, std::size_t) {
        writing_ = false;
        if (ec) return close();
        if (unread_) return drain();
        if (!keepAlive_ || srv_.stopping) return close();
        doRead();
    }

    // After a refused request: the reply is out, the client is told the end, and up to
    // DRAIN_LIMIT bytes it still sends within DRAIN_MS are read and dropped; then it closes.
    static constexpr std::size_t DRAIN_LIMIT = 1024 * 1024;
    static constexpr int DRAIN_MS = 1000;
    void drain() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        drained_ = 0;
        deadline_ =
            SteadyClock::now() + std::chrono::milliseconds(std::min(DRAIN_MS, srv_.opt.readTimeoutMs));
        dropSome();
    }
    void dropSome() {
        reading_ = true;
        socket_.async_read_some(net::buffer(sink_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->reading_ = false;
                                    self->drained_ += n;
                                    if (ec || self->drained_ >= DRAIN_LIMIT) return self->close();
                                    self->dropSome();
                                });
    }

    void cancel() {
        beast::error_code ignored;
        socket_.cancel(ignored);
    }

    void close() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        socket_.close(ignored);
    }

    HttpServer::Impl& srv_;
    Loop& loop_;
    tcp::socket socket_;
    beast::flat_buffer buffer_{16 * 1024};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string head_;  // the reply being written: head and body
    std::string body_;
    bool keepAlive_ = false;
    std::string peer_;     // the connection's other end
    std::string client_;   // who the request is from: the peer, or the client behind the proxy
    std::string counted_;  // the address the connection counts against
    const bool proxied_;   // from a trusted proxy
    bool reading_ = false;
    bool writing_ = false;
    bool headOnly_ = false;  // the request was HEAD
    bool unread_ = false;    // part of the request was left unread
    std::size_t drained_ = 0;
    std::array<char, 4096> sink_{};
    SteadyClock::time_point deadline_;
};

HttpServer::Impl::Impl(Api& a, Metrics& m, HttpOptions o) : api(a), metrics(m), opt(std::move(o)) {
    int n =
        opt.threads > 0 ? opt.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // A tenth of the time-out, so a connection is closed at most 10 % late.
    int sweepMs = std::clamp(opt.readTimeoutMs / 10, 10, 250);
    for (int i = 0; i < n; ++i) loops.push_back(std::make_unique<Loop>(sweepMs));
    net::io_context& first = loops[0]->ioc;
    acceptor.emplace(first);
    signals.emplace(first, SIGINT, SIGTERM);
    graceTimer.emplace(first);
}

void HttpServer::Impl::accept() {
    Loop& loop = *loops[nextLoop];
    nextLoop = (nextLoop + 1) % loops.size();
    acceptor->async_accept(loop.ioc, [this, &loop](beast::error_code ec, tcp::socket socket) {
        onAccept(ec, std::move(socket), loop);
    });
}

void HttpServer::Impl::onAccept(beast::error_code ec, tcp::socket socket, Loop& loop) {
    if (stopping || !acceptor->is_open()) return;
    if (ec) {
        // Out of descriptors and the like: keep serving the connections we have, try again soon.
        logLine(LogLevel::Warn, "event=accept_failed error=" + logValue(ec.message()));
        if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space) {
            auto t = std::make_shared<net::steady_timer>(loops[0]->ioc, std::chrono::milliseconds(50));
            t->async_wait([this, t](beast::error_code) {
                if (!stopping) accept();
            });
            return;
        }
        return accept();
    }
    beast::error_code addrEc;
    auto remote = socket.remote_endpoint(addrEc);
    std::string peer = addrEc ? std::string("?") : remote.address().to_string();
    // A proxy's connections carry many clients: they count per client, request by request.
    const bool proxy =
        std::find(opt.trustedProxies.begin(), opt.trustedProxies.end(), peer) != opt.trustedProxies.end();
    std::string counted = proxy ? std::string() : peer;
    bool admitted = false;
    {
        std::lock_guard lock(mutex);
        if (open < opt.maxConnections) {
            if (proxy) {
                admitted = true;
            } else {
                int& count = perAddress[peer];
                if (count < opt.maxConnectionsPerAddress) {
                    ++count;
                    admitted = true;
                } else if (count == 0) {
                    perAddress.erase(peer);
                }
            }
            if (admitted) ++open;
        }
    }
    if (!admitted) {
        metrics.connectionRejected();
        refuse(std::move(socket), loop);
    } else {
        socket.set_option(tcp::no_delay(true), addrEc);
        metrics.connectionOpened();
        auto s =
            std::make_shared<Session>(*this, loop, std::move(socket), std::move(peer), std::move(counted));
        net::post(loop.ioc, [s] { s->start(); });
    }
    accept();
}

void HttpServer::Impl::sweep(Loop& loop) {
    loop.sweep.expires_after(loop.sweepPeriod);
    loop.sweep.async_wait([this, &loop](beast::error_code ec) {
        if (ec) return;
        auto now = SteadyClock::now();
        // Closing only cancels; the sessions leave the set later, from their own handlers.
        for (Session* s : loop.sessions) s->closeIfLate(now);
        // A stopping loop with no connection left has nothing to wait for.
        if (stopping && loop.sessions.empty()) return;
        sweep(loop);
    });
}

bool HttpServer::Impl::recount(std::string& counted, const std::string& client) {
    if (counted == client) return true;
    std::lock_guard lock(mutex);
    int& count = perAddress[client];
    if (count >= opt.maxConnectionsPerAddress) return false;
    ++count;
    if (!counted.empty()) {
        auto it = perAddress.find(counted);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    }
    counted = client;
    return true;
}

namespace {

// An over-cap connection's last moments: the 503 goes out, our side of the connection is shut,
// and what the client still sends is read and dropped until it closes or a second has passed.
struct Refusal : std::enable_shared_from_this<Refusal> {
    Refusal(tcp::socket s, std::atomic<int>& c)
        : socket(std::move(s)), timer(socket.get_executor()), count(c) {}
    ~Refusal() { --count; }

    void start() {
        static const std::string REPLY =
            std::string("HTTP/1.1 503 Service Unavailable\r\nServer: lustrax-server\r\n") +
            "Content-Type: application/json\r\nCache-Control: no-store\r\n" +
            "Connection: close\r\nContent-Length: " + std::to_string(std::string_view(OVER_CAP_BODY).size()) +
            "\r\n\r\n" + OVER_CAP_BODY;
        timer.expires_after(std::chrono::seconds(1));
        timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            beast::error_code ignored;
            self->socket.close(ignored);
        });
        net::async_write(socket, net::buffer(REPLY),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             beast::error_code ignored;
                             if (ec) {
                                 self->timer.cancel();
                                 self->socket.close(ignored);
                                 return;
                             }
                             self->socket.shutdown(tcp::socket::shutdown_send, ignored);
                             self->drain();
                         });
    }

    void drain() {
        socket.async_read_some(net::buffer(sink),
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                   if (!ec) return self->drain();
                                   self->timer.cancel();
                                   beast::error_code ignored;
                                   self->socket.close(ignored);
                               });
    }

    tcp::socket socket;
    net::steady_timer timer;
    std::atomic<int>& count;
    std::array<char, 4096> sink{};
};

}  // namespace

void HttpServer::Impl::refuse(tcp::socket socket, Loop& loop) {
    // Answering costs a little while per connection; a flood beyond this is cut off bare.
    constexpr int MAX_REFUSING = 1024;
    if (stopping || refusing.fetch_add(1) >= MAX_REFUSING) {
        --refusing;
        beast::error_code ignored;
        socket.close(ignored);
        return;
    }
    net::post(loop.ioc, [r = std::make_shared<Refusal>(std::move(socket), refusing)] { r->start(); });
}

void HttpServer::Impl::sessionGone(const std::string& counted) {
    metrics.connectionClosed();
    bool last;
    {
        std::lock_guard lock(mutex);
        auto it = counted.empty() ? perAddress.end() : perAddress.find(counted);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        last = --open == 0;
    }
    if (last && stopping && !destroying) net::post(loops[0]->ioc, [this] { graceTimer->cancel(); });
}

void HttpServer::Impl::doStop() {
    if (stopping.exchange(true)) return;
    logLine(LogLevel::Info, "event=stopping");
    beast::error_code ignored;
    acceptor->close(ignored);
    signals->cancel(ignored);
    for (auto& loop : loops) {
        net::post(loop->ioc, [l = loop.get()] {
            for (Session* s : l->sessions) s->closeIfIdle();
        });
    }
    bool none;
    {
        std::lock_guard lock(mutex);
        none = open == 0;
    }
    if (none) return;
    // Whatever is still open after the grace period is cut off.
    graceTimer->expires_after(std::chrono::milliseconds(opt.shutdownGraceMs));
    graceTimer->async_wait([this](beast::error_code ec) {
        if (!ec) {
            logLine(LogLevel::Warn, "event=grace_period_over");
            for (auto& loop : loops) loop->ioc.stop();
        }
    });
}

HttpServer::HttpServer(Api& api, Metrics& metrics, HttpOptions options)
    : impl_(std::make_unique<Impl>(api, metrics, std::move(options))) {}

HttpServer::~HttpServer() {
    // Pending replies post to the loops; let them all arrive before the loops go.
    impl_->api.flush();
}

unsigned short HttpServer::listen() {
    auto& a = *impl_->acceptor;
    tcp::endpoint ep(net::ip::make_address(impl_->opt.address), impl_->opt.port);
    a.open(ep.protocol());
    a.set_option(net::socket_base::reuse_address(true));
    a.bind(ep);
    a.listen(net::socket_base::max_listen_connections);
    return a.local_endpoint().port();
}

void HttpServer::run() {
    Impl& s = *impl_;
    s.signals->async_wait([this](beast::error_code ec, int) {
        if (!ec) impl_->doStop();
    });
    net::dispatch(s.loops[0]->ioc, [&s] { s.accept(); });
    for (auto& loop : s.loops) s.sweep(*loop);
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < s.loops.size(); ++i)
        threads.emplace_back([l = s.loops[i].get()] { l->ioc.run(); });
    s.loops[0]->ioc.run();
    for (auto& t : threads) t.join();
}

void HttpServer::stop() {
    net::post(impl_->loops[0]->ioc, [this] { impl_->doStop(); });
}

}  // namespace lustrax::server
