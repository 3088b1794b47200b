// The key-value store when the disk fills up (a file size limit, RLIMIT_FSIZE, stands in for
// it) and when pages of its file are damaged: the game carries on, no value that was stored is
// lost, and the log names every value that could not be kept.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/base/Log.h"
#include "engine/services/KeyValueStore.h"
#include "tests/support/TempDir.h"

namespace {

using engine::KeyValueStore;

std::string keyOf(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "key%03d", i);
    return name;
}
std::string valueOf(int i) { return std::string(100, static_cast<char>('a' + i % 26)) + std::to_string(i); }

// Files may grow to `bytes` while it lives; writing past that fails with EFBIG instead of
// raising SIGXFSZ, as a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(KeyValueFaults, AFullDiskKeepsEveryStoredValueAndTheRestInMemoryForTheSession) {
    testsupport::TempDir dir("lustrax-kv-full");
    const std::string file = dir / "settings.sqlite";
    std::set<std::string> failed;
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(file));
        store.setString("before", "kept");
        engine::LogCapture capture;
        {
            FileSizeLimit limit(48 * 1024);
            for (int i = 0; i < 300; ++i) store.setString(keyOf(i), valueOf(i));
            // Everything reads back for the rest of the session, stored or not.
            for (int i = 0; i < 300; ++i) ASSERT_EQ(store.getString(keyOf(i)), valueOf(i)) << i;
        }
        for (const auto& line : capture.lines()) {
            auto at = line.find("cannot store \"");
            if (at != std::string::npos) failed.insert(line.substr(at + 14, 6));
        }
        ASSERT_FALSE(failed.empty()) << "the limit was never reached";
        ASSERT_LT(failed.size(), 300u) << "nothing was stored before the limit";
        // Room again: writes are stored again.
        store.setString("after", "stored");
    }
    engine::LogCapture capture;
    KeyValueStore store;
    ASSERT_TRUE(store.open(file));
    EXPECT_FALSE(capture.contains("corrupt")) << "a full disk damaged the file";
    EXPECT_EQ(store.getString("before"), "kept");
    EXPECT_EQ(store.getString("after"), "stored");
    for (int i = 0; i < 300; ++i) {
        if (failed.count(keyOf(i))) continue;
        EXPECT_EQ(store.getString(keyOf(i)), valueOf(i)) << keyOf(i) << " was stored and is gone";
    }
}

// Overwrites one leaf page of the values' table with bytes SQLite cannot read.
void damageOneLeafOfTheTable(const std::string& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db, "SELECT pageno FROM dbstat WHERE name = 'kv' AND pagetype = 'leaf' ORDER BY pageno", -1,
                  &st, nullptr),
              SQLITE_OK);
    std::vector<int> leaves;
    while (sqlite3_step(st) == SQLITE_ROW) leaves.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    int pageSize = 0;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_GE(leaves.size(), 3u);
    ASSERT_GT(pageSize, 0);
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(leaves[leaves.size() / 2] - 1) * pageSize);
    out << std::string(static_cast<size_t>(pageSize), '\xff');
}

TEST(KeyValueFaults, ADamagedFileKeepsWhatCanBeReadAndNamesWhatIsLost) {
    testsupport::TempDir dir("lustrax-kv-damaged");
    const std::string file = dir / "settings.sqlite";
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(file));
        for (int i = 0; i < 300; ++i) store.setString(keyOf(i), valueOf(i));
        store.setInt("cnt_gold_Ann", 42);
    }
    ASSERT_FALSE(std::filesystem::exists(file + "-wal") && std::filesystem::file_size(file + "-wal") > 0);
    damageOneLeafOfTheTable(file);

    engine::LogCapture capture;
    KeyValueStore store;
    ASSERT_TRUE(store.open(file));  // the game starts
    std::string line;
    for (const auto& l : capture.lines())
        if (l.find("is corrupt") != std::string::npos) line = l;
    ASSERT_FALSE(line.empty());
    int kept = 0;
    for (int i = 0; i < 300; ++i) {
        if (store.has(keyOf(i))) {
            ++kept;
            EXPECT_EQ(store.getString(keyOf(i)), valueOf(i)) << keyOf(i);
            EXPECT_EQ(line.find("\"" + keyOf(i) + "\""), std::string::npos)
                << keyOf(i) << " kept and named lost";
        } else {
            EXPECT_NE(line.find("\"" + keyOf(i) + "\""), std::string::npos) << keyOf(i) << " lost silently";
        }
    }
    EXPECT_GT(kept, 200) << line;  // one page's worth is lost, not the file
    EXPECT_LT(kept, 300) << line;
    EXPECT_NE(line.find("kept " + std::to_string(kept + store.has("cnt_gold_Ann")) + " values"),
              std::string::npos)
        << line;

    // What was kept is in the new file.
    store.close();
    capture.clear();
    ASSERT_TRUE(store.open(file));
    EXPECT_FALSE(capture.contains("corrupt"));
    int again = 0;
    for (int i = 0; i < 300; ++i) again += store.has(keyOf(i));
    EXPECT_EQ(again, kept);
}

}  // namespace
