// The PostgreSQL back end's plumbing on libpq, shared by the storage and the replay store: a
// statement's values, its result, one connection that prepares each statement once, a pool of
// connections opened on demand, and a transaction that rolls back when it is left by an
// exception. Every value travels as a parameter, never spliced into SQL text.
#pragma once
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "server/storage/Storage.h"

namespace lustrax::server::pg {

// A statement prepared on each connection the first time that connection runs it.
struct Statement {
    const char* name;
    const char* sql;
};

// The values of one statement: text, or raw bytes for a bytea parameter.
class Args {
public:
    Args& operator<<(std::int64_t v) {
        values_.push_back(std::to_string(v));
        binary_.push_back(0);
        return *this;
    }
    Args& operator<<(int v) { return *this << static_cast<std::int64_t>(v); }
    Args& operator<<(std::string_view v) {
        values_.emplace_back(v);
        binary_.push_back(0);
        return *this;
    }
    Args& operator<<(const std::string& v) { return *this << std::string_view(v); }
    Args& bytes(std::string_view v) {
        values_.emplace_back(v);
        binary_.push_back(1);
        return *this;
    }

    int size() const { return static_cast<int>(values_.size()); }
    std::vector<const char*> pointers() const;
    std::vector<int> lengths() const;
    const std::vector<int>& formats() const { return binary_; }

private:
    std::vector<std::string> values_;
    std::vector<int> binary_;
};

class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rows() const { return PQntuples(r_); }
    bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
    }
    std::int64_t integer(int row, int col) const;
    // A bytea column (text form "\x...") as its bytes.
    std::string bytes(int row, int col) const;
    // Rows an INSERT, UPDATE or DELETE touched.
    long affected() const;

private:
    PGresult* r_;
};

class Connection {
public:
    explicit Connection(const std::string& uri);
    ~Connection() { PQfinish(conn_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

    // A statement without values (transaction control, the migration scripts).
    void simple(const char* sql) { check(PQexec(conn_, sql), sql); }
    Result run(const Statement& st, const Args& args);

private:
    Result check(PGresult* r, const char* what);
    [[noreturn]] void fail(const char* what);

    PGconn* conn_;
    std::unordered_set<std::string> prepared_;
};

// Connections to one database for the threads of one process: an idle one, a new one while the
// pool is below its size, or the next one given back. A connection that broke is closed instead
// of returned, so the next call opens a fresh one (the database restarted, the network blinked).
class Pool {
public:
    Pool(std::string uri, int maxConnections) : uri_(std::move(uri)), max_(maxConnections) {}

    class Lease {
    public:
        explicit Lease(Pool& pool);
        ~Lease() { giveBack(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }

    private:
        void giveBack();
        Pool& pool_;
        std::unique_ptr<Connection> c_;
    };

private:
    const std::string uri_;
    const int max_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
};
using Lease = Pool::Lease;

// An int8[] column in text form, "{1,2,3}", as {1, 2, 3}.
std::vector<std::int64_t> parseIntArray(const std::string& text);
// A text[] parameter in text form: every element quoted, so any text stays one element.
std::string textArray(std::span<const std::string_view> values);

// BEGIN ... COMMIT, rolled back when left by an exception.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.simple("BEGIN"); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        c_.simple("COMMIT");
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

// Brings the database's schema to this server's version (every table, the replays' too), with
// instances starting together waiting for the first one's migration. What the name-key step
// found goes to `clashes`.
void migrate(Connection& c, std::vector<NameClash>& clashes);
// The schema version the database records.
int schemaVersion(Connection& c);

}  // namespace lustrax::server::pg
