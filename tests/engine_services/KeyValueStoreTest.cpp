// The key-value store: typed values surviving a reopen, defaults, durability of a write that
// returned, file permissions, and what happens with corrupt files and unusable locations.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

#include <cfloat>
#include <climits>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "tests/support/TempDir.h"

using engine::KeyValueStore;
using testsupport::modeOf;
using testsupport::TempDir;

namespace {

// Checks that the key-value store keeps typed values in a SQLite file and what it does when that
// file is damaged or cannot be made. Each test works on a settings file in its own temporary
// folder, and the persistence cases close the store or let it go out of scope before reading, so
// that the values come from disk and not from memory. Damaged files are produced by small
// functions that return the bytes they left behind, which a parameterized test compares with the
// copy moved aside. Floats are compared bit by bit, so even a tiny loss in storage is noticed.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class KeyValueStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it has to be declared after it. The file itself does not exist until a
    // store opens it.
    std::string file = dir / "settings.sqlite";
};

TEST_F(KeyValueStoreTest, EveryTypeReadsBackExactlyAfterReopen) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0}, {"minus", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"cnt_gold_Guest", 10}};
    // Values that lose bits when written as short decimal text, from the largest float down to one
    // below the normal range.
    const std::vector<std::pair<std::string, float>> floats = {{"tenth", 0.1f},
                                                               {"tiny", -3.5e-20f},
                                                               {"huge", FLT_MAX},
                                                               {"denormal", 1e-40f},
                                                               {"third", 1.0f / 3.0f}};
    // The quote in the second value would end the literal early if values were pasted into the SQL
    // text, and the others check that bytes and line ends are left alone.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"empty", ""},
        {"sql", "x'); DROP TABLE kv; --"},
        {"utf8", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xE2\x9C\x93"},
        {"lines", "one\ntwo\r\nthree\t"},
        {"ClientKey", "0123456789abcdef"}};
    {
        // This store lives only in the inner block; it is destroyed before the second one opens
        // the same file.
        KeyValueStore store;
        ASSERT_TRUE(store.open(file));
        store.setBool("on", true);
        store.setBool("off", false);
        for (auto& [key, value] : ints) store.setInt(key, value);
        for (auto& [key, value] : floats) store.setFloat(key, value);
        for (auto& [key, value] : strings) store.setString(key, value);
        // Keys are stored as given, odd characters included.
        store.setInt("cnt_gold_O'Brien \"x\" %s", 7);
    }
    KeyValueStore store;
    ASSERT_TRUE(store.open(file));
    // The defaults differ from the stored values here and below, so a lost key cannot pass for a
    // correct read.
    EXPECT_TRUE(store.getBool("on", false));
    EXPECT_FALSE(store.getBool("off", true));
    for (auto& [key, value] : ints) EXPECT_EQ(store.getInt(key, 12345), value) << key;
    for (auto& [key, value] : floats) EXPECT_TRUE(sameBits(store.getFloat(key, 9.0f), value)) << key;
    for (auto& [key, value] : strings) EXPECT_EQ(store.getString(key, "default"), value) << key;
    EXPECT_EQ(store.getInt("cnt_gold_O'Brien \"x\" %s"), 7);
    // The start of a stored key is not a match; the lookup falls back to the default of 0.
    EXPECT_EQ(store.getInt("cnt_gold_O'Brien"), 0);
}

TEST_F(KeyValueStoreTest, MissingKeysGiveTheDefaultAndRemoveForgets) {
    KeyValueStore store;
    ASSERT_TRUE(store.open(file));
    EXPECT_FALSE(store.has("MUSIC"));
    EXPECT_TRUE(store.getBool("MUSIC", true));
    EXPECT_FALSE(store.getBool("MUSIC"));
    EXPECT_EQ(store.getInt("cnt_gold_Guest", 10), 10);
    EXPECT_EQ(store.getFloat("f", 2.5f), 2.5f);
    EXPECT_EQ(store.getString("ClientKey", "none"), "none");
    EXPECT_EQ(store.getString("ClientKey"), "");

    store.setInt("cnt_life_Guest", 3);
    store.setString("ClientKey", "");  // an empty string is a value, not an absence
    EXPECT_TRUE(store.has("ClientKey"));
    EXPECT_EQ(store.getString("ClientKey", "none"), "");
    store.remove("cnt_life_Guest");
    EXPECT_EQ(store.getInt("cnt_life_Guest", 5), 5);

    // Opened again to show that the removal and the empty string were both written to the file.
    store.close();
    ASSERT_TRUE(store.open(file));
    EXPECT_EQ(store.getInt("cnt_life_Guest", 5), 5);
    EXPECT_TRUE(store.has("ClientKey"));
}

// An int read of a value stored as another type, or too large for an int, saturates.
TEST_F(KeyValueStoreTest, IntReadsOfOtherTypesStayInsideTheIntRange) {
    KeyValueStore store;
    ASSERT_TRUE(store.open(file));
    struct Case {
        const char* key;
        // Run inside the loop, just before the read. Each case has its own key, so none depends on
        // another.
        std::function<void()> write;
        int want;
    };
    // Fractions are cut toward zero, so -7.5 gives -7 and not -8. Values out of range stop at the
    // nearest int limit, and text counts as far as its leading digits go: "123abc" gives 123.
    const Case cases[] = {
        {"float", [&] { store.setFloat("float", 42.9f); }, 42},
        {"negative float", [&] { store.setFloat("negative float", -7.5f); }, -7},
        {"huge float", [&] { store.setFloat("huge float", 3e30f); }, INT_MAX},
        {"tiny float", [&] { store.setFloat("tiny float", -3e30f); }, INT_MIN},
        {"long text", [&] { store.setString("long text", "99999999999"); }, INT_MAX},
        {"negative text", [&] { store.setString("negative text", "-99999999999"); }, INT_MIN},
        {"text", [&] { store.setString("text", "123abc"); }, 123},
    };
    for (const Case& c : cases) {
        c.write();
        EXPECT_EQ(store.getInt(c.key, 5), c.want) << c.key;
    }
}

TEST_F(KeyValueStoreTest, OverwritingChangesTheValueAndItsType) {
    KeyValueStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("k", 5);
    // The second write changes the type as well, so the string must replace the number and not sit
    // beside it.
    store.setString("k", "text");
    store.setInt("n", 1);
    store.setInt("n", 2);
    store.close();
    ASSERT_TRUE(store.open(file));
    EXPECT_EQ(store.getString("k"), "text");
    EXPECT_EQ(store.getInt("n"), 2);
}

TEST_F(KeyValueStoreTest, AWriteThatReturnedSurvivesTheProcessDying) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyValueStore store;
        // The child reports through its exit code, because a failed ASSERT would only return from
        // the test body and let the child carry on as a second test runner.
        if (!store.open(file)) ::_exit(2);
        store.setInt("score_Guest", 4242);
        store.setString("ClientKey", "abc");
        ::_exit(0);  // no destructors, no close: as if the game crashed right after the call
    }
    int status = 0;
    // Waits for the child to end, so the file is not read while it is still being written.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal killed the child, in which case the exit status would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    KeyValueStore store;
    ASSERT_TRUE(store.open(file));
    EXPECT_EQ(store.getInt("score_Guest"), 4242);
    EXPECT_EQ(store.getString("ClientKey"), "abc");
}

TEST_F(KeyValueStoreTest, FilesAreOwnerOnlyAndMissingFoldersAreMade) {
    std::string nested = dir / "a/b/settings.sqlite";
    ::umask(022);
    // Under the umask just set, new files would normally come out as 0644 and folders as 0755, so
    // the stricter modes checked below must come from the store.
    KeyValueStore store;
    ASSERT_TRUE(store.open(nested));
    store.setString("ClientKey", "secret");
    EXPECT_EQ(modeOf(nested), 0600u);
    // SQLite may keep recent data in these side files, so they need the same protection. Which of
    // them exist depends on the journal mode, so missing ones are skipped.
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        std::string extra = nested + suffix;
        if (std::filesystem::exists(extra)) {
            EXPECT_EQ(modeOf(extra), 0600u) << extra;
        }
    }
    EXPECT_EQ(modeOf(dir / "a/b"), 0700u);

    // An existing file with loose permissions is tightened.
    store.close();
    ASSERT_EQ(::chmod(nested.c_str(), 0644), 0);
    ASSERT_TRUE(store.open(nested));
    EXPECT_EQ(modeOf(nested), 0600u);
    EXPECT_EQ(store.getString("ClientKey"), "secret");
}

struct CorruptCase {
    const char* name;
    std::string (*damage)(const std::string& file);  // returns the bytes left in the file
    // GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes
    // of the struct.
    friend void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }
};

// Replaces the file with 200 copies of a 23-byte text, 4600 bytes without a SQLite header.
std::string notADatabase(const std::string& file) {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += "this is not a database ";
    std::ofstream(file, std::ios::binary) << bytes;
    return bytes;
}

std::string damagedPages(const std::string& file) {
    {
        // The store is closed at the end of this block, before its file is changed. 400 values of
        // 200 bytes need about 80 KB, so there are many pages after the first to damage.
        KeyValueStore store;
        store.open(file);
        for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(200, 'v'));
    }
    // SQLite could restore good pages from a leftover log, which would undo the damage. Removing a
    // file that is not there is not an error.
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
    std::string bytes = testsupport::readAll(file);
    // Scribble over everything after the first page (the header stays valid).
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
}

// Adds the case to the ordinary fixture, so each kind of damage gets a fresh folder.
class KeyValueStoreCorruptTest : public KeyValueStoreTest,
                                 public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(KeyValueStoreCorruptTest, IsMovedAsideAndTheStoreStartsEmpty) {
    std::string original = GetParam().damage(file);
    // The time becomes part of the name of the file moved aside, so fixing it makes that name
    // predictable.
    engine::WallClock::setFixed(1700000000);
    engine::LogCapture capture;
    KeyValueStore store;
    EXPECT_TRUE(store.open(file));
    // Put back before the first ASSERT, which could leave the test early with the clock still
    // fixed.
    engine::WallClock::useSystem();

    int corruptLines = 0;
    // Each comparison adds 0 or 1, so this counts the matching lines; the corruption must be
    // reported once and not on every retry.
    for (const auto& line : capture.lines()) corruptLines += line.find("is corrupt") != std::string::npos;
    EXPECT_EQ(corruptLines, 1);
    std::string aside = file + ".corrupt-1700000000";
    ASSERT_TRUE(std::filesystem::exists(aside));
    // The damaged file is kept byte for byte, so whatever is in it can still be examined.
    EXPECT_EQ(testsupport::readAll(aside), original);

    // This key was written before the pages were damaged; its absence shows that the new store
    // starts empty. The write after it must last through a reopen.
    EXPECT_FALSE(store.has("key1"));
    store.setInt("cnt_gold_Guest", 11);
    store.close();
    ASSERT_TRUE(store.open(file));
    EXPECT_EQ(store.getInt("cnt_gold_Guest"), 11);
}

INSTANTIATE_TEST_SUITE_P(Files, KeyValueStoreCorruptTest,
                         ::testing::Values(CorruptCase{"NotADatabase", notADatabase},
                                           CorruptCase{"DamagedPages", damagedPages}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, AnUnusableLocationKeepsValuesInMemory) {
    // A plain file stands where the folder should be, so the store can neither create the folder
    // nor open a file in it.
    std::string blocker = dir.write("plain-file", "x");
    engine::LogCapture capture;
    KeyValueStore store;
    // False means that nothing will be saved, yet the store stays usable: the sets and gets below
    // work as usual.
    EXPECT_FALSE(store.open(blocker + "/settings.sqlite"));
    EXPECT_TRUE(capture.contains("in memory only"));
    store.setInt("cnt_life_Guest", 4);
    store.setBool("MUSIC", false);
    EXPECT_EQ(store.getInt("cnt_life_Guest"), 4);
    EXPECT_FALSE(store.getBool("MUSIC", true));
}

TEST_F(KeyValueStoreTest, SharedStoreUsesTheWritableDirectory) {
    // Set before the shared store is used, because its file is placed in this directory.
    engine::FileUtils::setWritablePath(dir / "data");
    KeyValueStore& store = KeyValueStore::shared();
    store.setBool("FIRSTLOADING", true);
    EXPECT_EQ(store.path(), dir / "data/settings.sqlite");
    // Closes the shared store before a second one opens the file, and keeps it from holding a file
    // in a folder that is about to be deleted.
    store.close();
    KeyValueStore reopened;
    ASSERT_TRUE(reopened.open(dir / "data/settings.sqlite"));
    EXPECT_TRUE(reopened.getBool("FIRSTLOADING"));
    engine::FileUtils::setWritablePath("");
}

}  // namespace
