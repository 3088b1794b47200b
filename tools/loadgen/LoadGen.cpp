// lustrax-loadgen: simulated players who do what the game does in a cycle, on the server's clock
// (read from GET /client/time):
//   sign up once (POST /SignIn for the proof, then NewUser), CheckUser for the league;
//   per game: PostScore right after second 109; at 130 GetResults, then one
//   GetLeaderboardExtras per row shown, all at once, then CheckUser; GetGame at 140.
// A burst (130 to the CheckUser reply) counts as on time when it ends before second 140.
// --hammer PATH instead sends one GET as fast as the connections allow (the HTTP ceiling).
//
// Each thread has its own io_context, connections, queue and players: no locks on the hot path.
// Latency is measured from the moment a player issues a request, so waiting for a free
// connection counts, as it would for a real player.
#include <utility>  // Boost 1.74 asio needs std::exchange declared first

#include <rapidjson/document.h>
#include <sys/stat.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/src/Schedule.h"
#include "server/src/Text.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using lustrax::server::percentEncode;
namespace sched = lustrax::server;

namespace {

// The cycle second a burst must end by to count as on time; the players' GetGame goes out then.
constexpr int BURST_DEADLINE = 140;

const char* const USAGE = R"(Usage: lustrax-loadgen [options]
  --url URL            the server (default http://127.0.0.1:8080); repeat for several instances:
                       the generator's threads are spread over them, thread i on URL i mod N
  --players N          simulated players (default 100)
  --connections N      keep-alive connections in all (default: players, at most 2000)
  --threads N          generator threads (default 4)
  --cycles N           games to play (default 1)
  --state FILE         keeps the players' names, passwords and keys between runs (mode 0600)
  --signup-only        sign the players up (or check their keys) and stop
  --name-prefix TEXT   player names are TEXT0, TEXT1, ... (default lg)
  --spread-ms N        each player's requests start up to N ms after the second (default 1000)
  --rows N             leaderboard rows a client shows and asks extras for (default 100)
  --timeout-ms N       per request (default 30000)
  --hammer PATH        send GET PATH over every connection for --duration seconds
  --duration S         hammer time (default 10)
Exit status: 0 when every request succeeded and every burst ended before second 140, 3 when
not, 2 for bad options, 1 when the server cannot be reached.
)";

// What readOptions makes of the command line. connections = 0 means "not given"; readOptions
// replaces it, so the rest of the program sees at least 1. Workers and Run keep references to this
// object, so it has to outlive them.
struct Options {
    std::string host = "127.0.0.1";
    std::string port = "8080";
    std::vector<std::pair<std::string, std::string>> more;  // further instances' host and port
    int players = 100;
    int connections = 0;
    int threads = 4;
    int cycles = 1;
    std::string stateFile;
    bool signupOnly = false;
    std::string prefix = "lg";
    int spreadMs = 1000;
    int rows = 100;
    int timeoutMs = 30000;
    std::string hammerPath;
    double duration = 10;
};

// Indexes both OP_NAMES and the stats arrays, so a new operation goes before OP_COUNT and needs
// its name at the same place in the table below.
enum Op { SIGN_IN, NEW_USER, GET_GAME, POST_SCORE, GET_RESULTS, EXTRAS, CHECK_USER, HAMMER, OP_COUNT };
const char* const OP_NAMES[OP_COUNT] = {
    "SignIn", "NewUser", "GetGame", "PostScore", "GetResults", "GetLeaderboardExtras", "CheckUser", "GET"};

// The local wall clock. Adding the measured offset turns it into the server's clock, the one all
// game times are given in.
std::int64_t systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct Reply {
    int status = 0;  // 0: no reply
    std::string body;
    std::string error;  // why there was no reply
};

// One HTTP request and what to do with its outcome. Conn::finish calls done once, on the worker's
// thread, whether a reply came or not. The Reply exists only during that call, so anything needed
// later has to be copied or moved out.
struct Request {
    Op op;
    std::string target;
    std::string body;
    bool post = false;
    std::function<void(Reply&)> done;
};

// Figures of one operation, kept per thread and merged at the end.
struct OpStats {
    std::vector<double> ms;
    std::uint64_t ok = 0;
    std::map<std::string, std::uint64_t> errors;
    // Starting from the largest and the smallest time point lets record and merge use plain min
    // and max: an operation that never ran changes nothing when it is merged.
    SteadyClock::time_point first = SteadyClock::time_point::max();
    SteadyClock::time_point last = SteadyClock::time_point::min();

    void merge(const OpStats& o) {
        ms.insert(ms.end(), o.ms.begin(), o.ms.end());
        ok += o.ok;
        for (const auto& [k, v] : o.errors) errors[k] += v;
        first = std::min(first, o.first);
        last = std::max(last, o.last);
    }
};

// What a JSON reply says: its "s" ("" when it has none or is not JSON).
struct Parsed {
    rapidjson::Document doc;
    bool json = false;
    std::string s;
    // The json test comes first because HasMember may only be called on an object. A missing
    // member and one of another type both give the empty string, so callers need a single check.
    std::string str(const char* name) const {
        if (!json || !doc.HasMember(name) || !doc[name].IsString()) return {};
        return doc[name].GetString();
    }
    int integer(const char* name, int fallback) const {
        if (!json || !doc.HasMember(name) || !doc[name].IsInt()) return fallback;
        return doc[name].GetInt();
    }
};

// json has to be set before str("s") is called, since str returns an empty string as long as json
// is false. A valid JSON array also counts as not JSON here, because the members are looked up by
// name.
Parsed parse(const std::string& body) {
    Parsed p;
    p.doc.Parse(body.c_str(), body.size());
    p.json = !p.doc.HasParseError() && p.doc.IsObject();
    p.s = p.str("s");
    return p;
}

class Worker;

// One keep-alive connection; runs one request at a time from its worker's queue. A request on
// a connection the server has meanwhile closed (its idle time-out) is sent again once on a new
// connection.
class Conn : public std::enable_shared_from_this<Conn> {
public:
    explicit Conn(Worker& w);
    // Each request gets its own single retry. cur_ keeps the request until finish, so send can
    // build the message a second time from it.
    void start(Request r) {
        cur_ = std::move(r);
        retried_ = false;
        send();
    }

private:
    // A request goes through send, write and read, with a connect in front when the connection is
    // not open, and leaves through finish. Errors in write and read go to broken, which either
    // calls send again or finishes.
    void send();
    void write();
    void read();
    void broken(beast::error_code ec);
    void finish(Reply r);
    // Brings the object back to the unconnected state so that the next send connects again. Bytes
    // left in the buffer belong to the old connection and would be read as the start of the next
    // reply, so they are dropped. Errors are ignored, as the other side may already be gone.
    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
        connected_ = false;
        buffer_.consume(buffer_.size());
    }

    Worker& w_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> req_;
    // A parser serves one message only, so read() puts a new one in place for each reply.
    std::optional<http::response_parser<http::string_body>> parser_;
    Request cur_;
    bool connected_ = false;
    // Tells whether this attempt went out on a connection that was already open. broken() needs it
    // to tell a connection that went stale while idle from a server that really fails.
    bool reused_ = false;
    bool retried_ = false;
};

// One generator thread's share of the load: its event loop, its connections, and the requests
// waiting for one. Nothing here is locked, so once the loop runs, other threads may reach a worker
// only through net::post on its ioc. Requests wait in queue_ until kick or connFree hands them to
// a connection.
class Worker {
public:
    Worker(const Options& o, tcp::endpoint ep, int maxConnections)
        : opt(o),
          endpoint(ep),
          maxConnections_(std::max(1, maxConnections)),
          guard_(net::make_work_guard(ioc)) {}

    // Issues a request now; `done` gets the reply (or the failure) and has to record it.
    void submit(Request r) {
        queue_.push_back(std::move(r));
        kick();
    }

    // Called when a connection has finished its request. The oldest waiting request goes straight
    // to it; it becomes idle only when nothing waits, so there are never idle connections and
    // waiting requests at the same time.
    void connFree(std::shared_ptr<Conn> c) {
        if (!queue_.empty()) {
            Request r = std::move(queue_.front());
            queue_.pop_front();
            c->start(std::move(r));
        } else {
            idle_.push_back(std::move(c));
        }
    }

    // Takes the moment the player issued the request, so time in the queue and a retry are part of
    // the latency. Failed requests add a latency too. An empty error text means success; any other
    // text is the key its count is kept under.
    void record(Op op, SteadyClock::time_point issued, const std::string& error) {
        auto now = SteadyClock::now();
        OpStats& s = stats[op];
        s.ms.push_back(std::chrono::duration<double, std::milli>(now - issued).count());
        s.first = std::min(s.first, issued);
        s.last = std::max(s.last, now);
        if (error.empty()) {
            ++s.ok;
        } else {
            ++s.errors[error];
        }
    }

    // Runs fn at the given time of the server's clock.
    void at(std::int64_t serverMs, std::int64_t offsetMs, std::function<void()> fn) {
        // The timer is captured by its own handler, which keeps it alive until it fires. A time
        // already past gives a wait of 0, so fn runs as soon as the loop gets to it. Example: with
        // an offset of 4000 and a local clock of 10000 the server is at 14000, so serverMs 15000
        // waits 1000 ms.
        auto t = std::make_shared<net::steady_timer>(ioc);
        t->expires_after(
            std::chrono::milliseconds(std::max<std::int64_t>(0, serverMs - (systemMs() + offsetMs))));
        t->async_wait([t, fn = std::move(fn)](beast::error_code) { fn(); });
    }

    // Without the guard the loop ends once its last pending work is done. It has to run on the
    // worker's own thread, which is why the callers post it.
    void release() { guard_.reset(); }

    const Options& opt;
    tcp::endpoint endpoint;
    // Declared before queue_, idle_ and guard_ and therefore destroyed after them: the idle
    // connections' streams and the guard all refer to it. The 1 tells asio that a single thread
    // runs the loop.
    net::io_context ioc{1};
    std::array<OpStats, OP_COUNT> stats;
    std::mt19937_64 rng{std::random_device{}()};

private:
    // Hands out waiting requests, first to idle connections, then to new ones up to the limit. At
    // the limit it returns and leaves the rest queued; connFree takes them as connections finish.
    void kick() {
        while (!queue_.empty()) {
            std::shared_ptr<Conn> c;
            if (!idle_.empty()) {
                // The connection used last is taken first, so it is the one least likely to have
                // hit the server's idle time-out.
                c = std::move(idle_.back());
                idle_.pop_back();
            } else if (open_ < maxConnections_) {
                // Counts Conn objects, not open sockets. A Conn whose socket was closed is kept
                // and connects again, so the count never goes down.
                ++open_;
                c = std::make_shared<Conn>(*this);
            } else {
                return;
            }
            Request r = std::move(queue_.front());
            queue_.pop_front();
            c->start(std::move(r));
        }
    }

    int maxConnections_;
    int open_ = 0;
    std::deque<Request> queue_;
    // Owns the connections that have nothing to do. A busy one is kept alive by the shared_ptr
    // captured in its pending handler.
    std::vector<std::shared_ptr<Conn>> idle_;
    net::executor_work_guard<net::io_context::executor_type> guard_;
};

Conn::Conn(Worker& w) : w_(w), stream_(w.ioc) {}

// Builds the whole message from cur_ each time, so it serves the first attempt and the retry
// alike.
void Conn::send() {
    req_ = {};
    req_.method(cur_.post ? http::verb::post : http::verb::get);
    req_.target(cur_.target);
    req_.version(11);
    req_.set(http::field::host, w_.opt.host);
    req_.keep_alive(true);
    if (cur_.post) {
        req_.set(http::field::content_type, "application/x-www-form-urlencoded");
        req_.body() = cur_.body;
    }
    req_.prepare_payload();
    // One time limit for the whole attempt: connect, write and read share it. A retry passes
    // through here again and gets the full time once more.
    stream_.expires_after(std::chrono::milliseconds(w_.opt.timeoutMs));
    if (connected_) {
        reused_ = true;
        return write();
    }
    reused_ = false;
    stream_.async_connect(w_.endpoint, [self = shared_from_this()](beast::error_code ec) {
        // Uses the same flag as broken(), so a request gets one second attempt in all, whatever
        // failed. A time-out is not repeated, as it has already used up the full limit.
        if (ec && !self->retried_ && ec != beast::error::timeout) {
            // A full accept queue on the server refuses a few of many simultaneous connects.
            self->retried_ = true;
            self->close();
            return self->send();
        }
        if (ec) return self->finish(Reply{0, {}, "connect: " + ec.message()});
        self->connected_ = true;
        beast::error_code ignored;
        // Small requests should leave at once. Without this option, Nagle's algorithm could hold
        // them back and the delay would show up as server latency.
        self->stream_.socket().set_option(tcp::no_delay(true), ignored);
        self->write();
    });
}

void Conn::write() {
    http::async_write(stream_, req_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->broken(ec);
        self->read();
    });
}

void Conn::read() {
    parser_.emplace();
    // A reply body above 4 MiB ends the read with an error, which broken() then handles like any
    // other.
    parser_->body_limit(4 * 1024 * 1024);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec) return self->broken(ec);
                         auto& res = self->parser_->get();
                         Reply r{static_cast<int>(res.result_int()), std::move(res.body()), {}};
                         // When the server says it will close, the connection is closed here
                         // first, so the next request connects again instead of failing on a dead
                         // socket.
                         if (!res.keep_alive()) self->close();
                         self->finish(std::move(r));
                     });
}

// Closes before deciding, because send() must find connected_ false in order to connect anew. Only
// a failure on a reused connection is repeated: on a new one it is a real failure and has to show
// in the figures. After the retry reused_ is false, so a second failure is reported.
void Conn::broken(beast::error_code ec) {
    bool timeout = ec == beast::error::timeout;
    close();
    if (reused_ && !retried_ && !timeout) {
        retried_ = true;
        return send();
    }
    finish(Reply{0, {}, timeout ? "timeout" : ec.message()});
}

void Conn::finish(Reply r) {
    // The request is moved out first, because done may submit further ones. This connection is not
    // idle yet at that point, so they go to other connections or into the queue, and connFree then
    // gives this one the first in line.
    Request done = std::move(cur_);
    cur_ = Request{};
    done.done(r);
    w_.connFree(shared_from_this());
}

// The outcome name of a reply that is not a success.
std::string failure(const Reply& r, const Parsed& p) {
    // These texts are the keys of the error counts, so equal failures must give equal text. A 503
    // whose body says s = "Busy" becomes "HTTP 503 Busy", and a 200 with s = "Unauthorized"
    // becomes "s=Unauthorized".
    if (r.status == 0) return r.error;
    if (r.status != 200) return "HTTP " + std::to_string(r.status) + (p.s.empty() ? "" : " " + p.s);
    return p.json ? "s=" + p.s : "not JSON";
}

// A simulated player. An empty key means not signed in, and cycle() leaves such a player out of
// the games. league comes from the "rn" of the server's replies and is sent back with scores and
// result requests.
struct Player {
    std::string name, email, password, key, country;
    int league = 0;
    int checks = 0;  // key checks that got no answer
};

// Per-burst outcome, one slot per player and game.
struct Burst {
    std::int64_t endMs = 0;  // server clock when CheckUser answered; 0 when it never did
    bool failed = false;
};

// ---- the blocking helpers used before the run: clock reading --------------------------------

std::optional<std::int64_t> readServerTime(const tcp::endpoint& ep, const std::string& host,
                                           std::int64_t& rttMs) {
    try {
        net::io_context ioc;
        beast::tcp_stream s(ioc);
        s.expires_after(std::chrono::seconds(5));
        s.connect(ep);
        http::request<http::empty_body> req{http::verb::get, "/client/time", 11};
        req.set(http::field::host, host);
        // Taken after the connect, so that setting up the connection does not lengthen the round
        // trip.
        std::int64_t t0 = systemMs();
        http::write(s, req);
        beast::flat_buffer buf;
        http::response<http::string_body> res;
        http::read(s, buf, res);
        std::int64_t t1 = systemMs();
        rttMs = t1 - t0;
        Parsed p = parse(res.body());
        if (!p.json || !p.doc.HasMember("t") || !p.doc["t"].IsInt64()) return std::nullopt;
        // Assumes that the server read its clock halfway through the round trip. With t0 = 1000,
        // t1 = 1040 and a reply of 5020, the offset is 5020 - 1020 = 4000. The error is at most
        // half the round trip.
        return p.doc["t"].GetInt64() - (t0 + t1) / 2;
    } catch (const std::exception&) {
        // A failed reading is just a missing one; clockOffset goes on with its next try.
        return std::nullopt;
    }
}

// server clock = system clock + offset; the reading with the shortest round trip wins.
std::optional<std::int64_t> clockOffset(const tcp::endpoint& ep, const std::string& host) {
    std::optional<std::int64_t> best;
    std::int64_t bestRtt = 1 << 30;
    // Seven readings, each on a new connection. The result stays empty only when none of them
    // worked, and main then gives up.
    for (int i = 0; i < 7; ++i) {
        std::int64_t rtt = 0;
        auto o = readServerTime(ep, host, rtt);
        if (o && rtt < bestRtt) {
            best = o;
            bestRtt = rtt;
        }
    }
    return best;
}

// ---- the run ----------------------------------------------------------------------------------

class Run {
public:
    // perThread_ is rounded up: 10 connections on 4 threads give (10 + 3) / 4 = 3 each, so up to
    // 12 may be open. eps must not be empty, as the threads are dealt out by modulo over its size.
    Run(const Options& o, const std::vector<tcp::endpoint>& eps)
        : opt_(o), perThread_((std::max(1, opt_.connections) + opt_.threads - 1) / opt_.threads) {
        for (int i = 0; i < opt_.threads; ++i)
            workers_.push_back(
                std::make_unique<Worker>(opt_, eps[static_cast<std::size_t>(i) % eps.size()], perThread_));
    }

    int hammer() {
        std::atomic<bool> stop{false};
        for (auto& w : workers_) {
            // Each call starts one endless chain that sends its next request when the reply
            // arrives. With as many chains as connections, every connection is kept busy. Queuing
            // from this thread is allowed because the loops do not run yet.
            for (int c = 0; c < perThread_; ++c) hammerLoop(*w, stop);
        }
        std::thread timer([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(opt_.duration));
            // stop is set before the guards are released. A loop ends only when nothing is
            // pending, and the chains keep adding requests until they see the flag.
            stop = true;
            for (auto& w : workers_) net::post(w->ioc, [&w = *w] { w.release(); });
        });
        runAll();
        timer.join();
        std::printf("lustrax-loadgen: GET %s over %d connections on %d threads for %.1f s\n",
                    opt_.hammerPath.c_str(), perThread_ * opt_.threads, opt_.threads, opt_.duration);
        return report(std::nullopt);
    }

    // Runs two phases on the same players: everyone signs in or has the key checked, then the
    // games are scheduled and played. In both, remaining_ is set before any work is handed out,
    // and the phase is over when it has been counted down.
    int cycle(std::vector<Player>& players, std::int64_t offsetMs) {
        offsetMs_ = offsetMs;
        players_ = &players;
        // Sign-up (or a key check) first, then the games.
        remaining_ = static_cast<int>(players.size());
        for (std::size_t i = 0; i < players.size(); ++i) {
            Worker& w = worker(i);
            // Only queues the work; it runs on the worker's thread once runAll starts the loops.
            // Player i is on the worker of the same index in both phases, so no two threads touch
            // the same Player.
            net::post(w.ioc, [this, &w, i] { signUp(w, i); });
        }
        auto started = SteadyClock::now();
        runAll([this] { return remaining_.load() == 0; });
        double signupSeconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
        int signedUp = 0;
        // A player whose key check got no usable answer keeps the key and counts as signed in.
        for (const auto& p : players) signedUp += !p.key.empty();
        std::printf("lustrax-loadgen: %d of %zu players signed in (%.1f s)\n", signedUp, players.size(),
                    signupSeconds);
        if (opt_.signupOnly || signedUp == 0) {
            int rc = report(std::nullopt);
            return signedUp == static_cast<int>(players.size()) ? rc : 3;
        }
        finishedStats_.clear();  // the games' figures only

        // The first game whose second 109 is still ahead.
        std::int64_t now = systemMs() + offsetMs_;
        std::int64_t game = sched::cyclePoint(now).game;
        // Leaves 300 ms to set up the timers. When second 109 is past or nearer than that, the run
        // starts with the next game, as the first scores would otherwise go out late.
        if (sched::cycleSecondMs(game, sched::GAME_END) <= now + 300) ++game;
        // Sized once before anything is scheduled: the request callbacks hold references into this
        // vector, so it must not grow during the run. The slot of player i in cycle c is c *
        // players + i.
        bursts_.assign(players.size() * static_cast<std::size_t>(opt_.cycles), Burst{});
        // Three units per player and game: the score, the burst and GetGame. 100 players over 2
        // cycles make 600.
        remaining_ = static_cast<int>(players.size()) * opt_.cycles * 3;
        std::printf(
            "lustrax-loadgen: %d players, %d connections on %d threads; game %lld starts its burst in %.1f "
            "s\n",
            signedUp, opt_.connections, opt_.threads, static_cast<long long>(game),
            (sched::cycleSecondMs(game, sched::GAME_END) - now) / 1000.0);
        std::fflush(stdout);
        for (int c = 0; c < opt_.cycles; ++c) {
            for (std::size_t i = 0; i < players.size(); ++i) {
                // Players without a key send nothing, so their three units are taken off here;
                // otherwise the run would never end. Their burst counts as failed, which keeps the
                // totals of the report complete.
                if (players[i].key.empty()) {
                    remaining_ -= 3;
                    bursts_[c * players.size() + i].failed = true;
                    continue;
                }
                schedule(worker(i), i, game + c, c);
            }
        }
        runAll([this] { return remaining_.load() <= 0; });
        return report(game);
    }

private:
    Worker& worker(std::size_t i) { return *workers_[i % workers_.size()]; }

    // Drawn anew for every scheduled request, both ends included, so a player's three start times
    // in a game are independent of each other.
    std::int64_t jitter(Worker& w) {
        return opt_.spreadMs > 0 ? std::uniform_int_distribution<std::int64_t>(0, opt_.spreadMs)(w.rng) : 0;
    }

    // Has to be called exactly once for each unit counted in remaining_, on success and on
    // failure. A path that missed it would leave runAll waiting for ever.
    void oneDone() { --remaining_; }

    // Not a true recursion: the next call is made from the reply's callback, after this one has
    // returned. Only the status is judged and the body is never parsed, to spend as little time as
    // possible in the generator.
    void hammerLoop(Worker& w, std::atomic<bool>& stop) {
        auto issued = SteadyClock::now();
        w.submit(Request{HAMMER, opt_.hammerPath, {}, false, [this, &w, &stop, issued](Reply& r) {
                             w.record(HAMMER, issued, r.status == 200 ? "" : failure(r, Parsed{}));
                             if (!stop) hammerLoop(w, stop);
                         }});
    }

    // Runs the workers until `done` says so (checked after every worker went idle) or they run
    // out of work.
    void runAll(std::function<bool()> done = {}) {
        for (auto& w : workers_) w->ioc.restart();
        std::thread watcher;
        if (done) {
            // Polls every 20 ms and posts the release to each worker, so the guard is only touched
            // by the thread that runs the loop. Without done there is no watcher, and the caller
            // has to release the workers itself, as hammer() does.
            watcher = std::thread([&] {
                while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                for (auto& w : workers_) net::post(w->ioc, [&w = *w] { w.release(); });
            });
        }
        std::vector<std::thread> threads;
        for (auto& w : workers_) threads.emplace_back([&w = *w] { w.ioc.run(); });
        // The joins come before the figures are read: the stats have no locks, so the threads must
        // have ended.
        for (auto& t : threads) t.join();
        if (watcher.joinable()) watcher.join();
        // Fresh workers for the next phase; their connections idled out meanwhile anyway.
        for (auto& w : workers_) {
            // The figures are copied out before the worker is replaced. A new worker is needed
            // because its guard, once released, would not hold the next phase's loop open. It
            // keeps the endpoint, so player i stays with the same server instance.
            finishedStats_.push_back(w->stats);
            tcp::endpoint ep = w->endpoint;
            w = std::make_unique<Worker>(opt_, ep, perThread_);
        }
    }

    // ---- sign-up ----
    void signUp(Worker& w, std::size_t i) {
        // Has two ways in: with a key it only sends CheckUser, without one it goes through SignIn
        // and newUser. Each path ends in one oneDone(), even when it takes several requests.
        Player& p = (*players_)[i];
        if (!p.key.empty()) {
            // A key from an earlier run: still good?
            auto issued = SteadyClock::now();
            w.submit(
                Request{CHECK_USER, "/CheckUser?v=17&k=" + p.key, {}, false, [this, &w, i, issued](Reply& r) {
                            Parsed j = parse(r.body);
                            Player& p = (*players_)[i];
                            if (r.status == 200 && j.s == "OK") {
                                w.record(CHECK_USER, issued, "");
                                p.league = j.integer("rn", 0);
                                return oneDone();
                            }
                            w.record(CHECK_USER, issued, failure(r, j));
                            // Sign in again only when the server refused the key; a lost reply
                            // (a connection storm at the start) says nothing about the key.
                            if (r.status == 200 && j.s == "Unauthorized") {
                                // With the key gone, the next call takes the SignIn path below.
                                p.key.clear();
                                return signUp(w, i);
                            }
                            // Any other bad answer leads to another check: the first and the
                            // second failure try again, the third gives up but keeps the key.
                            if (++p.checks < 3) return signUp(w, i);
                            oneDone();
                        }});
            return;
        }
        auto issued = SteadyClock::now();
        std::string body = "n=" + percentEncode(p.name) + "&e=" + percentEncode(p.email) +
                           "&p=" + percentEncode(p.password) + "&c=" + p.country;
        w.submit(Request{SIGN_IN, "/SignIn", body, true, [this, &w, i, issued](Reply& r) {
                             Parsed j = parse(r.body);
                             std::string proof = j.str("proof");
                             // A reply without a proof counts as a failure even if it says OK,
                             // since newUser has nothing to send without it.
                             if (r.status != 200 || j.s != "OK" || proof.empty()) {
                                 w.record(SIGN_IN, issued, failure(r, j));
                                 return oneDone();
                             }
                             w.record(SIGN_IN, issued, "");
                             // No oneDone() here: the unit stays open and newUser closes it.
                             newUser(w, i, proof);
                         }});
    }

    // Exchanges the proof from SignIn for the client key. When it fails, the key stays empty and
    // the player is left out of the games.
    void newUser(Worker& w, std::size_t i, const std::string& proof) {
        Player& p = (*players_)[i];
        auto issued = SteadyClock::now();
        std::string target = "/NewUser?n=" + percentEncode(p.name) + "&e=" + percentEncode(p.email) +
                             "&proof=" + percentEncode(proof) + "&c=" + p.country;
        w.submit(Request{NEW_USER, target, {}, false, [this, &w, i, issued](Reply& r) {
                             Parsed j = parse(r.body);
                             std::string key = j.str("k");
                             if (r.status == 200 && j.s == "OK" && !key.empty()) {
                                 w.record(NEW_USER, issued, "");
                                 (*players_)[i].key = key;
                                 (*players_)[i].league = j.integer("rn", 0);
                             } else {
                                 w.record(NEW_USER, issued, failure(r, j));
                             }
                             oneDone();
                         }});
    }

    // ---- one game of one player ----
    void schedule(Worker& w, std::size_t i, std::int64_t game, int c) {
        // Sets three independent timers: the score after the game's end, the burst after the
        // results are out, and GetGame from second 140. GetGame does not wait for the burst, so a
        // slow burst overlaps with it. With the default spread, scores go out between seconds 109
        // and 110.
        w.at(sched::cycleSecondMs(game, sched::GAME_END) + jitter(w), offsetMs_,
             [this, &w, i] { postScore(w, i); });
        w.at(sched::cycleSecondMs(game, sched::RESULTS_AT) + jitter(w), offsetMs_,
             [this, &w, i, c] { burst(w, i, c); });
        w.at(sched::cycleSecondMs(game, BURST_DEADLINE) + jitter(w), offsetMs_,
             [this, &w, i] { getGame(w, i); });
    }

    void postScore(Worker& w, std::size_t i) {
        Player& p = (*players_)[i];
        // Ties the score to the gems to get plausible pairs: 40 to 400 gems at 2 to 11 points each
        // make 80 to 4400 points. 100 gems at 5 points are sent as s=500 and ac=100.
        std::int64_t gems = std::uniform_int_distribution<std::int64_t>(40, 400)(w.rng);
        std::int64_t score = gems * std::uniform_int_distribution<std::int64_t>(2, 11)(w.rng);
        std::string body = "n=" + percentEncode(p.name) + "&k=" + p.key + "&c=" + p.country +
                           "&t=&s=" + std::to_string(score) + "&as=0&ac=" + std::to_string(gems) +
                           "&bn=0&l=&a=&r=" + std::to_string(p.league);
        auto issued = SteadyClock::now();
        w.submit(Request{POST_SCORE, "/PostScore", body, true, [this, &w, issued](Reply& r) {
                             Parsed j = parse(r.body);
                             w.record(POST_SCORE, issued,
                                      r.status == 200 && j.s == "OK" ? "" : failure(r, j));
                             oneDone();
                         }});
    }

    // First link of a chain in which each step starts from the callback of the one before:
    // GetResults, the extras, then checkUser. The whole chain is one unit of remaining_, so only
    // its end calls oneDone().
    void burst(Worker& w, std::size_t i, int c) {
        Player& p = (*players_)[i];
        Burst& b = bursts_[static_cast<std::size_t>(c) * players_->size() + i];
        auto issued = SteadyClock::now();
        w.submit(Request{GET_RESULTS,
                         "/GetResults?r=" + std::to_string(p.league),
                         {},
                         false,
                         [this, &w, i, &b, issued](Reply& r) {
                             Parsed j = parse(r.body);
                             // Success is recognised by the array "u" and not by "s" as in the
                             // other replies.
                             bool ok =
                                 r.status == 200 && j.json && j.doc.HasMember("u") && j.doc["u"].IsArray();
                             w.record(GET_RESULTS, issued, ok ? "" : failure(r, j));
                             // Without the list there are no rows to ask for, so the burst ends
                             // here. endMs stays 0 and the report counts it as failed.
                             if (!ok) {
                                 b.failed = true;
                                 return oneDone();
                             }
                             std::vector<std::string> names;
                             for (const auto& v : j.doc["u"].GetArray()) {
                                 // The names are copied out because the parsed document is gone
                                 // when this callback returns. At most --rows of them are kept, as
                                 // many as a client would show.
                                 if (static_cast<int>(names.size()) >= opt_.rows) break;
                                 if (v.IsString()) names.emplace_back(v.GetString());
                             }
                             extras(w, i, b, std::move(names));
                         }});
    }

    void extras(Worker& w, std::size_t i, Burst& b, std::vector<std::string> names) {
        // An empty list, or --rows 0, goes straight on: with no requests there would be no
        // callback to count down and the burst would never end.
        if (names.empty()) return checkUser(w, i, b);
        // Shared by the callbacks of this one burst. A plain number is enough, since they all run
        // on the same worker's thread.
        auto left = std::make_shared<std::size_t>(names.size());
        for (const auto& n : names) {
            auto issued = SteadyClock::now();
            w.submit(Request{EXTRAS,
                             "/GetLeaderboardExtras?n=" + percentEncode(n),
                             {},
                             false,
                             [this, &w, i, &b, left, issued](Reply& r) {
                                 Parsed j = parse(r.body);
                                 bool ok = r.status == 200 && j.s == "OK";
                                 w.record(EXTRAS, issued, ok ? "" : failure(r, j));
                                 // A failed row marks the burst but does not stop it. The other
                                 // replies are still awaited, and the last one to arrive,
                                 // whichever it is, starts checkUser.
                                 if (!ok) b.failed = true;
                                 if (--*left == 0) checkUser(w, i, b);
                             }});
        }
    }

    // Last step of the burst. The end time is taken on the server's clock so that report can
    // compare it with second 140 of the game. Without a usable league in the reply the player
    // keeps the one it had.
    void checkUser(Worker& w, std::size_t i, Burst& b) {
        Player& p = (*players_)[i];
        auto issued = SteadyClock::now();
        w.submit(
            Request{CHECK_USER, "/CheckUser?v=17&k=" + p.key, {}, false, [this, &w, i, &b, issued](Reply& r) {
                        Parsed j = parse(r.body);
                        bool ok = r.status == 200 && j.s == "OK";
                        w.record(CHECK_USER, issued, ok ? "" : failure(r, j));
                        if (ok) {
                            (*players_)[i].league = j.integer("rn", (*players_)[i].league);
                            b.endMs = systemMs() + offsetMs_;
                        } else {
                            b.failed = true;
                        }
                        oneDone();
                    }});
    }

    void getGame(Worker& w, std::size_t i) {
        auto issued = SteadyClock::now();
        w.submit(
            Request{GET_GAME, "/GetGame?k=" + (*players_)[i].key, {}, false, [this, &w, issued](Reply& r) {
                        // The length is tested before the digits: 19 + 17 = 36 bytes are needed,
                        // and with a shorter body the iterators would point past its end.
                        Parsed j = parse(r.body);
                        // The game reads the 17 seed digits at offset 19.
                        bool ok = r.status == 200 && j.s == "OK" && r.body.size() >= 36 &&
                                  std::all_of(r.body.begin() + 19, r.body.begin() + 36,
                                              [](char ch) { return ch >= '0' && ch <= '9'; });
                        w.record(GET_GAME, issued, ok ? "" : failure(r, j) + " (seed layout)");
                        oneDone();
                    }});
    }

    // ---- the figures ----
    static double percentile(std::vector<double>& v, double q) {
        if (v.empty()) return 0;
        // Nearest rank, rounded: 100 values at q = 0.9 give 0.9 * 99 + 0.5 = 89.6, hence index 89.
        std::size_t k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
        // Puts only the wanted element in its place, which costs less than a full sort. It
        // reorders the caller's vector, so nothing may depend on its order afterwards.
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
        return v[k];
    }

    // Merges the figures of all workers since the last report, prints them and gives the exit
    // status: 0 when there was no error and no late or failed burst, otherwise 3. The burst lines
    // need a game number and appear only after cycle() has played.
    int report(std::optional<std::int64_t> game) {
        std::array<OpStats, OP_COUNT> all;
        for (auto& w : finishedStats_) {
            for (int op = 0; op < OP_COUNT; ++op) all[op].merge(w[op]);
        }
        finishedStats_.clear();
        bool clean = true;
        std::printf("%-22s %9s %7s %10s %9s %9s %9s %9s\n", "op", "count", "errors", "req/s", "p50_ms",
                    "p90_ms", "p99_ms", "max_ms");
        for (int op = 0; op < OP_COUNT; ++op) {
            OpStats& s = all[op];
            if (s.ms.empty()) continue;
            std::uint64_t errors = 0;
            for (const auto& [k, v] : s.errors) errors += v;
            clean = clean && errors == 0;
            // Runs from the first request issued to the last reply, over all threads: 500 requests
            // within 2 s are 250 per second. For operations tied to a cycle second, the pauses
            // between several games are part of it too.
            double span = std::chrono::duration<double>(s.last - s.first).count();
            double rps = span > 0 ? static_cast<double>(s.ms.size()) / span : 0;
            double mx = *std::max_element(s.ms.begin(), s.ms.end());
            std::printf("%-22s %9zu %7llu %10.0f %9.2f %9.2f %9.2f %9.2f\n", OP_NAMES[op], s.ms.size(),
                        static_cast<unsigned long long>(errors), rps, percentile(s.ms, 0.5),
                        percentile(s.ms, 0.9), percentile(s.ms, 0.99), mx);
        }
        for (int op = 0; op < OP_COUNT; ++op) {
            for (const auto& [k, v] : all[op].errors) {
                std::printf("error %s: %s x%llu\n", OP_NAMES[op], k.c_str(),
                            static_cast<unsigned long long>(v));
            }
        }
        if (game) {
            std::size_t n = players_->size();
            for (int c = 0; c < opt_.cycles; ++c) {
                int onTime = 0, late = 0, failed = 0;
                // start is second 130 of the same cycle, the zero point of the times printed as
                // "130+". A burst that ended 2500 ms after it shows as 130+2.50 s.
                std::int64_t deadline = sched::cycleSecondMs(*game + c, BURST_DEADLINE),
                             start = deadline - 10'000, last = 0;
                std::vector<double> lengths;
                for (std::size_t i = 0; i < n; ++i) {
                    const Burst& b = bursts_[static_cast<std::size_t>(c) * n + i];
                    // A burst with a failed request counts as failed however early it ended, and
                    // its time stays out of the percentiles.
                    if (b.failed || b.endMs == 0) {
                        ++failed;
                        continue;
                    }
                    (b.endMs < deadline ? onTime : late)++;
                    last = std::max(last, b.endMs);
                    // Measured from second 130 and not from the player's own start, so the random
                    // delay of --spread-ms is included.
                    lengths.push_back(static_cast<double>(b.endMs - start));
                }
                clean = clean && late == 0 && failed == 0;
                std::printf(
                    "burst game %lld: players %zu on_time %d late %d failed %d; bursts end p50 130+%.2f s, "
                    "p99 130+%.2f s, last 130+%.2f s\n",
                    static_cast<long long>(*game + c), n, onTime, late, failed,
                    percentile(lengths, 0.5) / 1000, percentile(lengths, 0.99) / 1000,
                    last ? (last - start) / 1000.0 : 0.0);
            }
        }
        std::fflush(stdout);
        return clean ? 0 : 3;
    }

    // The figures of the workers each phase used.
    std::vector<std::array<OpStats, OP_COUNT>> finishedStats_;
    const Options& opt_;
    const int perThread_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Player>* players_ = nullptr;
    // Each slot is written only by the worker of its player and read after the threads have been
    // joined, so it needs no lock.
    std::vector<Burst> bursts_;
    std::atomic<int> remaining_{0};
    std::int64_t offsetMs_ = 0;
};

// ---- options and the state file ----------------------------------------------------------------

[[noreturn]] void usageError(const std::string& msg) {
    std::fprintf(stderr, "lustrax-loadgen: %s\n%s", msg.c_str(), USAGE);
    std::exit(2);
}

Options readOptions(int argc, char** argv) {
    Options o;
    // Accepts a value only when the whole text is a number of 0 or more. For "12x" stod stops
    // after 2 of 3 characters, so it is refused. The integer options cut off fractions: 1.9
    // becomes 1.
    auto number = [](const std::string& flag, const std::string& v) {
        try {
            std::size_t used = 0;
            double d = std::stod(v, &used);
            if (used == v.size() && d >= 0) return d;
        } catch (const std::exception&) {}
        usageError(flag + " needs a number, not \"" + v + "\"");
    };
    bool urlGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        // Options without a value are handled before the next argument is taken as one.
        if (a == "--signup-only") {
            o.signupOnly = true;
            continue;
        }
        if (i + 1 >= argc) usageError(a + " needs a value");
        std::string v = argv[++i];
        if (a == "--url") {
            std::string rest = v.rfind("http://", 0) == 0 ? v.substr(7) : v;
            while (!rest.empty() && rest.back() == '/') rest.pop_back();
            std::size_t colon = rest.rfind(':');
            if (colon == std::string::npos) usageError("--url needs http://HOST:PORT");
            // The first --url replaces the default server; each later one adds an instance. Their
            // order decides which thread uses which server.
            if (urlGiven) {
                o.more.emplace_back(rest.substr(0, colon), rest.substr(colon + 1));
            } else {
                o.host = rest.substr(0, colon);
                o.port = rest.substr(colon + 1);
            }
            urlGiven = true;
        } else if (a == "--players")
            o.players = static_cast<int>(number(a, v));
        else if (a == "--connections")
            o.connections = static_cast<int>(number(a, v));
        else if (a == "--threads")
            o.threads = std::max(1, static_cast<int>(number(a, v)));
        else if (a == "--cycles")
            o.cycles = std::max(1, static_cast<int>(number(a, v)));
        else if (a == "--state")
            o.stateFile = v;
        else if (a == "--name-prefix")
            o.prefix = v;
        else if (a == "--spread-ms")
            o.spreadMs = static_cast<int>(number(a, v));
        else if (a == "--rows")
            o.rows = static_cast<int>(number(a, v));
        else if (a == "--timeout-ms")
            o.timeoutMs = std::max(100, static_cast<int>(number(a, v)));
        else if (a == "--hammer")
            o.hammerPath = v;
        else if (a == "--duration")
            o.duration = number(a, v);
        else
            usageError("unknown option " + a);
    }
    // One connection per player, but at most 2000: 50 players get 50, 5000 get 2000. The hammer
    // has no players and uses 64.
    if (o.connections <= 0)
        o.connections = o.hammerPath.empty() ? std::min(std::max(o.players, 1), 2000) : 64;
    // More threads than connections would only add idle ones: with 2 connections, 4 threads become
    // 2.
    o.threads = std::min(o.threads, std::max(1, o.connections));
    return o;
}

std::string randomPassword(std::mt19937_64& rng) {
    // Leaves out characters that are easily mistaken for each other, such as l, I, O, 0 and 1.
    static const char ALPHABET[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    // sizeof counts the closing zero byte and the distribution includes its upper end, so the last
    // valid index is sizeof - 2.
    for (int i = 0; i < 20; ++i)
        out += ALPHABET[std::uniform_int_distribution<int>(0, sizeof ALPHABET - 2)(rng)];
    return out;
}

// One player per line: name, e-mail, password, key (may be empty), tab-separated.
std::vector<Player> loadPlayers(const Options& o) {
    std::vector<Player> players;
    if (!o.stateFile.empty()) {
        std::ifstream in(o.stateFile);
        std::string line;
        // All of them, so that saving keeps the ones beyond --players for a later, larger run.
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Player p;
            // A line with fewer than three fields is skipped. A missing fourth field leaves the
            // key empty, so the player signs in from scratch.
            if (!std::getline(fields, p.name, '\t') || !std::getline(fields, p.email, '\t') ||
                !std::getline(fields, p.password, '\t')) {
                continue;
            }
            std::getline(fields, p.key, '\t');
            players.push_back(std::move(p));
        }
    }
    static const char* const COUNTRIES[] = {"US", "DE", "FR", "BR", "JP", "GB", "IN", "ES"};
    std::mt19937_64 rng{std::random_device{}()};
    // New players are numbered from the size of the list: after 100 loaded ones, the next is lg100
    // with the default prefix.
    while (static_cast<int>(players.size()) < o.players) {
        Player p;
        p.name = o.prefix + std::to_string(players.size());
        p.email = p.name + "@loadgen.invalid";
        p.password = randomPassword(rng);
        players.push_back(std::move(p));
    }
    // The country is not in the file but follows from the position, so a player has the same one
    // in each run as long as the order is kept. Index 9 gives 9 % 8 = 1, DE.
    for (std::size_t i = 0; i < players.size(); ++i) players[i].country = COUNTRIES[i % std::size(COUNTRIES)];
    return players;
}

void savePlayers(const Options& o, const std::vector<Player>& players) {
    if (o.stateFile.empty()) return;
    // The file holds passwords and keys: only its owner may read it.
    mode_t old = ::umask(077);
    // Written beside the state file and then renamed over it, so the old file keeps its content
    // until the new one takes its place. The inner block closes the stream, and so flushes it,
    // before the rename.
    std::string tmp = o.stateFile + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const auto& p : players)
            out << p.name << '\t' << p.email << '\t' << p.password << '\t' << p.key << '\n';
    }
    ::umask(old);
    std::rename(tmp.c_str(), o.stateFile.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options o = readOptions(argc, argv);
    std::vector<tcp::endpoint> eps;
    // Kept in the order given, so the first entry is the server whose clock is read below.
    std::vector<std::pair<std::string, std::string>> urls = {{o.host, o.port}};
    urls.insert(urls.end(), o.more.begin(), o.more.end());
    for (const auto& [host, port] : urls) {
        try {
            net::io_context ioc;
            tcp::resolver resolver(ioc);
            eps.push_back(*resolver.resolve(host, port).begin());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lustrax-loadgen: cannot resolve %s:%s: %s\n", host.c_str(), port.c_str(),
                         e.what());
            return 1;
        }
    }
    const tcp::endpoint ep = eps.front();
    Run run(o, eps);
    // The hammer needs neither the clock nor players, so it leaves before both and does not touch
    // the state file.
    if (!o.hammerPath.empty()) return run.hammer();

    auto offset = clockOffset(ep, o.host);
    if (!offset) {
        std::fprintf(stderr, "lustrax-loadgen: no clock reading from http://%s:%s/client/time\n",
                     o.host.c_str(), o.port.c_str());
        return 1;
    }
    std::printf("lustrax-loadgen: server clock = local clock %+lld ms\n", static_cast<long long>(*offset));
    std::vector<Player> players = loadPlayers(o);
    // Sets aside the players beyond --players. loadPlayers returns at least o.players of them, so
    // the iterator stays within the vector.
    std::vector<Player> extra(players.begin() + o.players, players.end());
    players.resize(static_cast<std::size_t>(o.players));
    int rc = run.cycle(players, *offset);
    // Put back behind the active ones in the old order, so all positions stay the same. With 500
    // in the file and --players 100, 100 play and 500 are saved.
    players.insert(players.end(), extra.begin(), extra.end());
    // Saved whatever the outcome of the run, so that keys obtained during it can be used in the
    // next one.
    savePlayers(o, players);
    return rc;
}
