// The HTTP layer. Each connection is a Session on its own strand; handlers run the operation
// synchronously (storage calls are short) and write the reply. Stopping closes the acceptor,
// cancels the reads of idle connections and lets every request already read get its reply.
#include "server/src/HttpServer.h"

#include <utility>  // Boost 1.74 asio needs std::exchange declared first

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/src/Log.h"

namespace lustrax::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class Session;

struct HttpServer::Impl {
    Impl(Api& a, Metrics& m, HttpOptions o)
        : api(a),
          metrics(m),
          opt(std::move(o)),
          control(net::make_strand(ioc)),
          acceptor(control),
          signals(control, SIGINT, SIGTERM),
          graceTimer(control) {}

    void accept();
    void onAccept(beast::error_code ec, tcp::socket socket);
    void doStop();
    void sessionGone(const std::string& peer, Session* s);
    ~Impl() { destroying = true; }

    // Declared before the io_context so that sessions destroyed with it still find them.
    Api& api;
    Metrics& metrics;
    HttpOptions opt;
    std::atomic<bool> stopping{false};
    std::atomic<bool> destroying{false};
    std::mutex mutex;  // guards the two maps
    std::unordered_map<std::string, int> perAddress;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;

    net::io_context ioc;
    net::strand<net::io_context::executor_type> control;  // acceptor, signals, the stop sequence
    tcp::acceptor acceptor;
    net::signal_set signals;
    net::steady_timer graceTimer;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl& srv, tcp::socket&& socket, std::string peer)
        : srv_(srv), stream_(std::move(socket)), peer_(std::move(peer)) {}

    ~Session() { srv_.sessionGone(peer_, this); }

    void start() {
        net::dispatch(stream_.get_executor(),
                      beast::bind_front_handler(&Session::doRead, shared_from_this()));
    }

    // Posted by the stop sequence: a connection waiting for its next request closes now.
    void closeIfIdle() {
        if (reading_) stream_.cancel();
    }

    beast::tcp_stream::executor_type executor() { return stream_.get_executor(); }

private:
    void doRead() {
        if (srv_.stopping) return close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(srv_.opt.headerLimit));
        parser_->body_limit(static_cast<std::uint64_t>(srv_.opt.bodyLimit));
        stream_.expires_after(std::chrono::milliseconds(srv_.opt.readTimeoutMs));
        reading_ = true;
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t) {
        reading_ = false;
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::operation_aborted) {
            return close();
        }
        if (ec) {
            if (ec.category() == http::make_error_code(http::error::bad_target).category()) {
                // A request we cannot parse: say so once and hang up.
                int status = ec == http::error::body_limit     ? 413
                             : ec == http::error::header_limit ? 431
                                                               : 400;
                return reply(status, "{\"s\":\"Error\",\"msg\":\"Malformed request.\"}", "application/json",
                             false, "malformed", Outcome::Refused, std::chrono::steady_clock::now());
            }
            return close();
        }
        auto started = std::chrono::steady_clock::now();
        auto& req = parser_->get();
        std::string_view target(req.target().data(), req.target().size());
        std::size_t q = target.find('?');
        std::string_view path = target.substr(0, q);
        std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
        bool keepAlive = req.keep_alive();
        if (path == "/metrics" && req.method() == http::verb::get) {
            return reply(200, srv_.metrics.render(), "text/plain; version=0.0.4", keepAlive, "metrics",
                         Outcome::Ok, started);
        }
        ApiRequest ar{std::string_view(req.method_string().data(), req.method_string().size()), path, query,
                      req.body(), peer_};
        ApiResponse res = srv_.api.handle(ar);
        Outcome outcome = res.error ? Outcome::Error : res.ok ? Outcome::Ok : Outcome::Refused;
        reply(res.status, std::move(res.body), res.contentType, keepAlive, res.op, outcome, started);
    }

    void reply(int status, std::string body, std::string_view type, bool keepAlive, std::string_view op,
               Outcome outcome, std::chrono::steady_clock::time_point started) {
        // The reply is written as one buffer: the same head Beast's serializer produced, for a
        // fraction of its cost on these small replies.
        keepAlive_ = keepAlive && !srv_.stopping;
        auto reason = http::obsolete_reason(static_cast<http::status>(status));
        out_.clear();
        out_.reserve(160 + body.size());
        out_ += "HTTP/1.1 ";
        out_ += std::to_string(status);
        out_ += ' ';
        out_.append(reason.data(), reason.size());
        out_ += "\r\nServer: lustrax-server\r\nContent-Type: ";
        out_ += type;
        out_ += "\r\nCache-Control: no-store\r\n";
        if (!keepAlive_) out_ += "Connection: close\r\n";
        out_ += "Content-Length: ";
        out_ += std::to_string(body.size());
        out_ += "\r\n\r\n";
        out_ += body;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        srv_.metrics.record(Metrics::opIndex(op), outcome, seconds);
        if (logEnabled(LogLevel::Info)) {
            static const char* const OUTCOMES[] = {"ok", "refused", "error"};
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.3f", seconds * 1000);
            logLine(LogLevel::Info, "event=access op=" + logValue(op) + " status=" + std::to_string(status) +
                                        " outcome=" + OUTCOMES[static_cast<int>(outcome)] + " ms=" + ms +
                                        " peer=" + peer_);
        }
        stream_.expires_after(std::chrono::milliseconds(srv_.opt.readTimeoutMs));
        net::async_write(stream_, net::buffer(out_),
                         beast::bind_front_handler(&Session::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code ec, std::size_t) {
        if (ec) return close();
        if (!keepAlive_ || srv_.stopping) return close();
        doRead();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    HttpServer::Impl& srv_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_{16 * 1024};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string out_;  // the reply being written
    bool keepAlive_ = false;
    std::string peer_;
    bool reading_ = false;
};

void HttpServer::Impl::accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        onAccept(ec, std::move(socket));
    });
}

void HttpServer::Impl::onAccept(beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec) {
        // Out of descriptors and the like: keep serving the connections we have, try again soon.
        logLine(LogLevel::Warn, "event=accept_failed error=" + logValue(ec.message()));
        if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space) {
            auto t = std::make_shared<net::steady_timer>(control, std::chrono::milliseconds(50));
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
    bool admitted = false;
    {
        std::lock_guard lock(mutex);
        int& count = perAddress[peer];
        if (static_cast<int>(sessions.size()) < opt.maxConnections && count < opt.maxConnectionsPerAddress) {
            ++count;
            admitted = true;
        } else if (count == 0) {
            perAddress.erase(peer);
        }
    }
    if (!admitted) {
        metrics.connectionRejected();
        beast::error_code ignored;
        socket.close(ignored);
    } else {
        socket.set_option(tcp::no_delay(true), addrEc);
        auto s = std::make_shared<Session>(*this, std::move(socket), peer);
        {
            std::lock_guard lock(mutex);
            sessions.emplace(s.get(), s);
        }
        metrics.connectionOpened();
        s->start();
    }
    accept();
}

void HttpServer::Impl::sessionGone(const std::string& peer, Session* s) {
    metrics.connectionClosed();
    bool last;
    {
        std::lock_guard lock(mutex);
        sessions.erase(s);
        auto it = perAddress.find(peer);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        last = sessions.empty();
    }
    if (last && stopping && !destroying) net::post(control, [this] { graceTimer.cancel(); });
}

void HttpServer::Impl::doStop() {
    if (stopping.exchange(true)) return;
    logLine(LogLevel::Info, "event=stopping");
    beast::error_code ignored;
    acceptor.close(ignored);
    signals.cancel(ignored);
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard lock(mutex);
        for (auto& [ptr, weak] : sessions) {
            if (auto s = weak.lock()) live.push_back(std::move(s));
        }
    }
    for (auto& s : live) net::post(s->executor(), [s] { s->closeIfIdle(); });
    if (live.empty()) return;
    // Whatever is still open after the grace period is cut off.
    graceTimer.expires_after(std::chrono::milliseconds(opt.shutdownGraceMs));
    graceTimer.async_wait([this](beast::error_code ec) {
        if (!ec) {
            logLine(LogLevel::Warn, "event=grace_period_over");
            ioc.stop();
        }
    });
}

HttpServer::HttpServer(Api& api, Metrics& metrics, HttpOptions options)
    : impl_(std::make_unique<Impl>(api, metrics, std::move(options))) {}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::listen() {
    auto& a = impl_->acceptor;
    tcp::endpoint ep(net::ip::make_address(impl_->opt.address), impl_->opt.port);
    a.open(ep.protocol());
    a.set_option(net::socket_base::reuse_address(true));
    a.bind(ep);
    a.listen(net::socket_base::max_listen_connections);
    return a.local_endpoint().port();
}

void HttpServer::run() {
    Impl& s = *impl_;
    s.signals.async_wait([this](beast::error_code ec, int) {
        if (!ec) impl_->doStop();
    });
    net::dispatch(s.control, [&s] { s.accept(); });
    int n = s.opt.threads > 0 ? s.opt.threads
                              : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (int i = 1; i < n; ++i) threads.emplace_back([&s] { s.ioc.run(); });
    s.ioc.run();
    for (auto& t : threads) t.join();
}

void HttpServer::stop() {
    net::post(impl_->control, [this] { impl_->doStop(); });
}

}  // namespace lustrax::server
