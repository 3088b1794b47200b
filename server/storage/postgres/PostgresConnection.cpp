// The PostgreSQL plumbing: values, results, connections, the pool and transactions.
#include "server/storage/postgres/PostgresConnection.h"

#include <cstdlib>

namespace lustrax::server::pg {
namespace {

// Runs prepared statements over pooled libpq connections. A Lease takes an idle Connection or
// opens one within the pool's limit; run() prepares a statement on first use, sends the Args and
// passes the reply through check(), which turns a failure into StorageError. A Transaction left
// unfinished rolls back when destroyed.
void ignoreNotice(void*, const char*) {}

std::string trimmed(std::string msg) {
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg;
}

}  // namespace

// The pointers refer into values_, so they hold only while this Args lives unchanged.
std::vector<const char*> Args::pointers() const {
    std::vector<const char*> p;
    for (const auto& v : values_) p.push_back(v.c_str());
    return p;
}

std::vector<int> Args::lengths() const {
    std::vector<int> l;
    for (const auto& v : values_) l.push_back(static_cast<int>(v.size()));
    return l;
}

std::int64_t Result::integer(int row, int col) const {
    return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
}

std::string Result::bytes(int row, int col) const {
    size_t length = 0;
    // Results are requested as text, so bytea arrives escaped; the decoded buffer is libpq's and
    // needs PQfreemem. It may hold zero bytes, hence the explicit length.
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &length);
    if (!raw) throw StorageError("postgresql: out of memory reading bytes");
    std::string out(reinterpret_cast<const char*>(raw), length);
    PQfreemem(raw);
    return out;
}

long Result::affected() const { return std::strtol(PQcmdTuples(r_), nullptr, 10); }

Connection::Connection(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
        // The message is copied before this because PQfinish frees it with the connection.
        PQfinish(conn_);
        conn_ = nullptr;
        throw StorageError("postgresql: cannot connect: " + trimmed(msg));
    }
    // "CREATE ... IF NOT EXISTS" and the like print notices; they are not for the server's log.
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    if (PQsetClientEncoding(conn_, "UTF8") != 0) fail("set client encoding");
    // A commit returns only once it is on disk, whatever the database's default says.
    simple("SET synchronous_commit = on");
}

Result Connection::run(const Statement& st, const Args& args) {
    // Prepared statements belong to one connection and are known by name alone, so two different
    // SQL texts must not share a name.
    if (!prepared_.count(st.name)) {
        check(PQprepare(conn_, st.name, st.sql, args.size(), nullptr), st.name);
        prepared_.insert(st.name);
    }
    auto values = args.pointers();
    auto lengths = args.lengths();
    return check(
        PQexecPrepared(conn_, st.name, args.size(), values.data(), lengths.data(), args.formats().data(), 0),
        st.name);
}

Result Connection::check(PGresult* r, const char* what) {
    Result result(r);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(what);
    return result;
}

void Connection::fail(const char* what) {
    throw StorageError(std::string("postgresql: ") + what + ": " + trimmed(PQerrorMessage(conn_)));
}

Pool::Lease::Lease(Pool& pool) : pool_(pool) {
    std::unique_lock lock(pool_.mutex_);
    pool_.released_.wait(lock, [&] { return !pool_.idle_.empty() || pool_.open_ < pool_.max_; });
    if (!pool_.idle_.empty()) {
        c_ = std::move(pool_.idle_.back());
        pool_.idle_.pop_back();
        return;
    }
    // The slot is counted before unlocking, so other threads cannot pass max_ during the slow
    // connect.
    ++pool_.open_;
    lock.unlock();
    try {
        c_ = std::make_unique<Connection>(pool_.uri_);
    } catch (...) {
        // c_ is still null here, so this frees the counted slot and wakes a waiter.
        giveBack();
        throw;
    }
}

void Pool::Lease::giveBack() {
    {
        std::lock_guard lock(pool_.mutex_);
        if (c_ && c_->healthy()) {
            pool_.idle_.push_back(std::move(c_));
        } else {
            --pool_.open_;
        }
    }
    // Closes an unhealthy connection outside the lock; one returned to the pool has already been
    // moved out.
    c_.reset();
    pool_.released_.notify_one();
}

Transaction::~Transaction() {
    if (done_ || !c_.healthy()) return;
    try {
        c_.simple("ROLLBACK");
    } catch (const StorageError&) {}
}

// Anything but digits and minus signs separates numbers: "{12,-3}" gives 12 and -3, "{}" gives
// nothing.
std::vector<std::int64_t> parseIntArray(const std::string& text) {
    std::vector<std::int64_t> out;
    const char* p = text.c_str();
    while (*p) {
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
            char* end = nullptr;
            out.push_back(std::strtoll(p, &end, 10));
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

// Quoting every element keeps commas, braces, empty strings and the word NULL literal: a and b"c
// become {"a","b\"c"}.
std::string textArray(std::span<const std::string_view> values) {
    std::string out = "{";
    for (std::string_view v : values) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char ch : v) {
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch;
        }
        out += '"';
    }
    out += '}';
    return out;
}

}  // namespace lustrax::server::pg
