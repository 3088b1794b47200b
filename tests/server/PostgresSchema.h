// Throwaway schemas in the PostgreSQL database LUSTRAX_TEST_POSTGRES_URL names (scripts/test
// starts a cluster through tests/services/postgres.sh): each is a fresh, empty database for a test.
#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace lxtest {

inline constexpr const char* POSTGRES_SKIP =
    "LUSTRAX_TEST_POSTGRES_URL is not set (scripts/test sets it when PostgreSQL 15 is installed)";

// The database URL; nullptr when unset, and the PostgreSQL tests skip.
inline const char* postgresBaseUrl() {
    const char* url = std::getenv("LUSTRAX_TEST_POSTGRES_URL");
    return url && *url ? url : nullptr;
}

// One admin connection for creating and dropping the test schemas.
class PostgresAdmin {
public:
    PostgresAdmin() : conn_(PQconnectdb(postgresBaseUrl())) {
        if (PQstatus(conn_) != CONNECTION_OK) ADD_FAILURE() << "admin connection: " << PQerrorMessage(conn_);
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);  // "drop cascades to ..."
    }
    ~PostgresAdmin() { PQfinish(conn_); }
    PostgresAdmin(const PostgresAdmin&) = delete;
    PostgresAdmin& operator=(const PostgresAdmin&) = delete;

    // Runs SQL made only of names the test built itself.
    void exec(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        ExecStatusType st = PQresultStatus(r);
        EXPECT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn_);
        PQclear(r);
    }
    // The rows a query returned.
    int rows(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn_);
        int n = PQntuples(r);
        PQclear(r);
        return n;
    }

private:
    PGconn* conn_;
};

// Creates a schema anew (an old one of that name is dropped); returns a URL whose connections
// work in it.
inline std::string createSchema(const std::string& schema) {
    PostgresAdmin().exec("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
    std::string url = postgresBaseUrl();
    url += url.find('?') == std::string::npos ? "?" : "&";
    return url + "options=-c%20search_path%3D" + schema;
}

// A schema for one test, dropped with everything in it when the test is done with it.
class TempSchema {
public:
    explicit TempSchema(std::string name) : name_(std::move(name)), url_(createSchema(name_)) {}
    ~TempSchema() { PostgresAdmin().exec("DROP SCHEMA IF EXISTS " + name_ + " CASCADE"); }
    TempSchema(const TempSchema&) = delete;
    TempSchema& operator=(const TempSchema&) = delete;

    const std::string& url() const { return url_; }

private:
    std::string name_, url_;
};

}  // namespace lxtest
