// The storage suite on SQLite, each test on its own temporary file.
#include <sqlite3.h>

#include "tests/server/StorageSuite.h"
#include "tests/support/TempDir.h"

namespace {

std::string currentPath;

std::unique_ptr<lustrax::server::Storage> openSqlite(bool fresh) {
    if (fresh) {
        // One folder per test process; gone when the process ends.
        static testsupport::TempDir dir("lustrax-storage");
        static int counter = 0;
        currentPath = dir / ("t" + std::to_string(++counter) + ".sqlite");
    }
    return lustrax::server::openSqliteStorage(currentPath);
}

void rewindSqlite(int version, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(currentPath.c_str(), &raw), SQLITE_OK);
    const std::string script = sql + "; PRAGMA user_version = " + std::to_string(version);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, script.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, StorageTest,
                         ::testing::Values(StorageBackend{"sqlite", openSqlite, rewindSqlite}),
                         [](const auto& info) { return info.param.name; });

TEST(SqliteStorage, RefusesADatabaseFromANewerServer) {
    testsupport::TempDir dir("lustrax-storage-new");
    std::string path = dir / "db.sqlite";
    lustrax::server::openSqliteStorage(path).reset();
    {
        auto db = lustrax::server::openSqliteStorage(path);
        EXPECT_GE(db->schemaVersion(), 1);
    }
    // Pretend a later server migrated the file.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 999", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_THROW(lustrax::server::openSqliteStorage(path), lustrax::server::StorageError);
}

TEST(OpenStorage, ChoosesTheBackEndByTheDbValue) {
    EXPECT_THROW(lustrax::server::openStorage("mysql://x"), lustrax::server::StorageError);
    EXPECT_THROW(lustrax::server::openStorage("sqlite:"), lustrax::server::StorageError);
    testsupport::TempDir dir("lustrax-storage-open");
    auto db = lustrax::server::openStorage("sqlite:" + (dir / "x.sqlite"));
    EXPECT_GE(db->schemaVersion(), 1);
    db.reset();
}
