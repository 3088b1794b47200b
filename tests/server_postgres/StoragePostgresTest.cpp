// The storage suite on PostgreSQL, plus what only a shared database has: instances migrating at
// once, instances seeing each other's writes, and connections that break under the storage.
// Each fresh database is a schema of its own in the database LUSTRAX_TEST_POSTGRES_URL names
// (scripts/test starts a throwaway cluster through tests/services/postgres.sh).
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/server/PostgresSchema.h"
#include "tests/server/StorageSuite.h"

using namespace lustrax::server;

namespace {

using lxtest::postgresBaseUrl;
using Admin = lxtest::PostgresAdmin;

// Marks the running test skipped (also from a helper: the body then does not run).
void skipWithoutPostgres() { GTEST_SKIP() << lxtest::POSTGRES_SKIP; }

#define SKIP_WITHOUT_POSTGRES() \
    if (!postgresBaseUrl()) {   \
        skipWithoutPostgres();  \
        return;                 \
    }

std::vector<std::string>& createdSchemas() {
    static std::vector<std::string> names;
    return names;
}

// A new, empty schema; returns a URL whose connections work in it.
std::string freshSchemaUrl() {
    static int counter = 0;
    std::string schema = "lx_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    createdSchemas().push_back(schema);
    return lxtest::createSchema(schema);
}

class DropSchemas : public ::testing::Environment {
public:
    void TearDown() override {
        if (!postgresBaseUrl() || createdSchemas().empty()) return;
        Admin admin;
        for (const auto& s : createdSchemas()) admin.exec("DROP SCHEMA IF EXISTS " + s + " CASCADE");
    }
};
const auto* const dropSchemas = ::testing::AddGlobalTestEnvironment(new DropSchemas);

std::string currentUrl;

std::unique_ptr<Storage> openPostgres(bool fresh) {
    if (!postgresBaseUrl()) {
        skipWithoutPostgres();
        return nullptr;
    }
    if (fresh) currentUrl = freshSchemaUrl();
    return openPostgresStorage(currentUrl);
}

void rewindPostgres(int version, const std::string& sql) {
    PGconn* conn = PQconnectdb(currentUrl.c_str());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    const std::string script = sql + "; UPDATE lustrax_schema SET version = " + std::to_string(version);
    PGresult* r = PQexec(conn, script.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
}

std::unique_ptr<ReplayStore> replaysPostgres(int topEntries) {
    return openReplayStore(currentUrl, topEntries);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Postgres, StorageTest,
                         ::testing::Values(StorageBackend{"postgres", openPostgres, rewindPostgres,
                                                          replaysPostgres, 4}),
                         [](const auto& info) { return info.param.name; });

TEST(PostgresStorage, InstancesStartingTogetherMigrateOnce) {
    SKIP_WITHOUT_POSTGRES();
    std::string url = freshSchemaUrl();
    const int instances = 6;
    std::vector<std::unique_ptr<Storage>> opened(instances);
    std::vector<std::string> errors(instances);
    std::vector<std::thread> threads;
    for (int i = 0; i < instances; ++i) {
        threads.emplace_back([&, i] {
            try {
                opened[i] = openPostgresStorage(url);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < instances; ++i) {
        ASSERT_TRUE(opened[i]) << errors[i];
        EXPECT_EQ(opened[i]->schemaVersion(), opened[0]->schemaVersion());
    }
    EXPECT_GE(opened[0]->schemaVersion(), 1);
}

TEST(PostgresStorage, InstancesShareOneDatabase) {
    SKIP_WITHOUT_POSTGRES();
    std::string url = freshSchemaUrl();
    auto a = openPostgresStorage(url), b = openPostgresStorage(url);
    auto p = a->createPlayer(NewPlayer{"Alice", "alice@example.org", "h", "", 1});
    ASSERT_TRUE(p);
    EXPECT_FALSE(b->createPlayer(NewPlayer{"ALICE", "x@example.org", "h", "", 2}));
    a->addKeyHash(p->id, "key-a", 10, 4);
    ASSERT_TRUE(b->findPlayerByKeyHash("key-a"));
    EXPECT_EQ(a->recordScore({p->id, 42, 700, 60, 0, 100}), RecordResult::Accepted);
    // The same game posted through the other instance: still once.
    EXPECT_EQ(b->recordScore({p->id, 42, 900, 70, 0, 101}), RecordResult::Duplicate);
    auto rows = b->results(42, 0, 100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 700);
    EXPECT_EQ(b->stats(p->id, 50).games, 1);
}

TEST(PostgresStorage, RefusesADatabaseFromANewerServer) {
    SKIP_WITHOUT_POSTGRES();
    std::string url = freshSchemaUrl();
    openPostgresStorage(url).reset();
    Admin().exec("UPDATE " + createdSchemas().back() + ".lustrax_schema SET version = 999");
    EXPECT_THROW(openPostgresStorage(url), StorageError);
}

TEST(PostgresStorage, AnUnreachableDatabaseIsAStorageError) {
    // Needs no running PostgreSQL: the socket folder does not exist.
    try {
        openPostgresStorage(
            "postgresql://nobody@/nothing?host=/nonexistent-lustrax-socket-dir&connect_timeout=2");
        FAIL() << "opened a database that is not there";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect"), std::string::npos) << e.what();
    }
}

TEST(PostgresStorage, ABrokenConnectionIsReplaced) {
    SKIP_WITHOUT_POSTGRES();
    // Named, so that only this storage's connections are cut (other tests run alongside).
    std::string app = "lx_broken_" + std::to_string(::getpid());
    std::string url = freshSchemaUrl() + "&application_name=" + app;
    auto db = openPostgresStorage(url);
    auto p = db->createPlayer(NewPlayer{"Bob", "bob@example.org", "h", "", 1});
    ASSERT_TRUE(p);
    // Cut every connection of this storage, as a database restart would.
    ASSERT_GT(
        Admin().rows("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
                     app + "'"),
        0);
    // The first call may find its connection dead and fail; the storage must not keep it.
    for (int i = 0; i < 2; ++i) {
        try {
            db->findPlayerById(p->id);
        } catch (const StorageError&) {}
    }
    auto again = db->findPlayerById(p->id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, "Bob");
}
