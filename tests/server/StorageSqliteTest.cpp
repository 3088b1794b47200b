// The storage suite on SQLite, each test on its own temporary file.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/server/StorageSuite.h"

namespace {

std::string currentPath;

std::unique_ptr<lustrax::server::Storage> openSqlite(bool fresh) {
  if (fresh) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() / ("lustrax-storage-" + std::to_string(::getpid()));
    if (counter == 0) {
      // One folder per test process; gone when the process ends.
      static std::filesystem::path created = dir;
      std::atexit([] { std::error_code ignored; std::filesystem::remove_all(created, ignored); });
    }
    std::filesystem::create_directories(dir);
    currentPath = (dir / ("t" + std::to_string(++counter) + ".sqlite")).string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(currentPath + suffix);
  }
  return lustrax::server::openSqliteStorage(currentPath);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, StorageTest, ::testing::Values(StorageBackend{"sqlite", openSqlite}),
                         [](const auto& info) { return info.param.name; });

TEST(SqliteStorage, RefusesADatabaseFromANewerServer) {
  auto dir = std::filesystem::temp_directory_path() / ("lustrax-storage-new-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "db.sqlite").string();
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
  std::filesystem::remove_all(dir);
}

TEST(OpenStorage, ChoosesTheBackEndByTheDbValue) {
  EXPECT_THROW(lustrax::server::openStorage("mysql://x"), lustrax::server::StorageError);
  EXPECT_THROW(lustrax::server::openStorage("sqlite:"), lustrax::server::StorageError);
  auto dir = std::filesystem::temp_directory_path() / ("lustrax-storage-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto db = lustrax::server::openStorage("sqlite:" + (dir / "x.sqlite").string());
  EXPECT_GE(db->schemaVersion(), 1);
  db.reset();
  std::filesystem::remove_all(dir);
}
