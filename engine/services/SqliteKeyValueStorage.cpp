// The key-value store's rows in one SQLite file: each write is its own transaction in WAL mode
// with synchronous=FULL, so it is on disk when the setter returns. The file is 0600 from its
// first byte; a corrupt file is moved aside and whatever
// could still be read from it goes into a new one.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStorage.h"

namespace engine {
namespace {

class SqliteKeyValueStorage : public KeyValueStorage {
public:
    explicit SqliteKeyValueStorage(std::string path) : path_(std::move(path)) {}
    ~SqliteKeyValueStorage() override { close(); }

    void put(const std::string& key, const KeyValueRow& row) override {
        char typeText[2] = {row.type, '\0'};
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert_, 2, typeText, 1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert_, 3, row.text.data(), static_cast<int>(row.text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(upsert_) != SQLITE_DONE) {
            engine::log("KeyValueStore: cannot store \"%s\" (%s); it is kept in memory only", key.c_str(),
                        sqlite3_errmsg(db_));
        }
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    }

    void erase(const std::string& key) override {
        sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(erase_) != SQLITE_DONE) {
            engine::log("KeyValueStore: cannot remove a value (%s)", sqlite3_errmsg(db_));
        }
        sqlite3_reset(erase_);
        sqlite3_clear_bindings(erase_);
    }

    // Opens the file, checks it and loads every row. False (with the reason in the log) when it
    // cannot be used.
    bool open(KeyValueRows& rows) {
        if (!FileUtils::createDirectories(FileUtils::directoryOf(path_))) {
            engine::log("KeyValueStore: cannot create the folder of %s (%s); values are kept in memory only",
                        path_.c_str(), std::strerror(errno));
            return false;
        }
        bool unusableFile = false;
        std::string why = tryOpen(rows, unusableFile);
        if (why.empty()) return true;
        close();
        rows.clear();
        if (!unusableFile) {
            engine::log("KeyValueStore: cannot use %s (%s); values are kept in memory only", path_.c_str(),
                        why.c_str());
            return false;
        }
        KeyValueRows kept;
        std::vector<std::string> lost;
        bool unlisted = false;
        salvage(kept, lost, unlisted);
        std::string aside = moveAside();
        if (aside.empty()) {
            rows = std::move(kept);
            engine::log(
                "KeyValueStore: %s is corrupt (%s) and cannot be moved aside; the %zu values still readable "
                "are kept in memory only",
                path_.c_str(), why.c_str(), rows.size());
            return false;
        }
        std::string again = tryOpen(rows, unusableFile);
        if (!again.empty()) {
            close();
            rows = std::move(kept);
            engine::log(
                "KeyValueStore: %s is corrupt (%s), moved to %s, and a new file cannot be made (%s); the %zu "
                "values still readable are kept in memory only",
                path_.c_str(), why.c_str(), aside.c_str(), again.c_str(), rows.size());
            return false;
        }
        // Whatever could be read goes into the new file; the log says what could not.
        exec("BEGIN");  // one sync for all of them
        for (const auto& [key, row] : kept) put(key, row);
        if (!exec("COMMIT")) {
            engine::log("KeyValueStore: cannot store the values read back (%s); they are kept in memory only",
                        sqlite3_errmsg(db_));
            exec("ROLLBACK");
        }
        rows = kept;
        std::string lostText;
        for (const std::string& key : lost) lostText += (lostText.empty() ? "\"" : ", \"") + key + "\"";
        if (unlisted)
            lostText += lostText.empty() ? "any values it no longer lists" : ", and any it no longer lists";
        engine::log("KeyValueStore: %s is corrupt (%s); moved to %s, kept %zu values, lost %s", path_.c_str(),
                    why.c_str(), aside.c_str(), kept.size(), lostText.empty() ? "none" : lostText.c_str());
        return true;
    }

private:
    void close() {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(erase_);
        upsert_ = erase_ = nullptr;
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // "" or why the file is unusable; `unusableFile` tells a bad file from one we cannot reach.
    std::string tryOpen(KeyValueRows& rows, bool& unusableFile) {
        unusableFile = false;
        // Create the file ourselves so that it is 0600 from its first byte; SQLite gives its
        // journal and WAL files the same mode as the database.
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return std::string("cannot open: ") + std::strerror(errno);
        ::fchmod(fd, 0600);
        ::close(fd);

        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            return why;
        }
        sqlite3_busy_timeout(db_, 2000);
        unusableFile = true;  // from here on a failure means the file's content is bad

        std::string check;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &statement, nullptr) != SQLITE_OK) {
            return sqlite3_errmsg(db_);
        }
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            check = text ? reinterpret_cast<const char*>(text) : "";
        } else {
            check = sqlite3_errmsg(db_);
        }
        sqlite3_finalize(statement);
        // The log line must stay one line.
        for (char& c : check)
            if (c == '\n') c = ' ';
        if (check != "ok") return "integrity check: " + check;

        if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
            !exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                  "value TEXT NOT NULL)")) {
            return sqlite3_errmsg(db_);
        }
        if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM kv", -1, &statement, nullptr) !=
            SQLITE_OK) {
            return sqlite3_errmsg(db_);
        }
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            auto column = [&](int i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                return std::string(text ? reinterpret_cast<const char*>(text) : "",
                                   static_cast<size_t>(sqlite3_column_bytes(statement, i)));
            };
            std::string type = column(1);
            rows[column(0)] = KeyValueRow{type.empty() ? 's' : type[0], column(2)};
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) return sqlite3_errmsg(db_);

        unusableFile = false;
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                               -1, &upsert_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &erase_, nullptr) != SQLITE_OK) {
            return sqlite3_errmsg(db_);
        }
        return "";
    }

    // What can still be read from a damaged file: every key the key index lists, each looked up
    // on its own so that one damaged page costs only the values on it. `lost` gets the keys
    // whose value cannot be read; `unlisted` is set when the index itself is damaged, so that
    // values it no longer lists may be gone too (a plain scan then adds whatever it still reaches).
    void salvage(KeyValueRows& kept, std::vector<std::string>& lost, bool& unlisted) {
        unlisted = false;
        sqlite3* old = nullptr;
        if (sqlite3_open_v2(path_.c_str(), &old, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(old);
            unlisted = true;
            return;
        }
        auto text = [](sqlite3_stmt* st, int i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "",
                               static_cast<size_t>(sqlite3_column_bytes(st, i)));
        };
        std::vector<std::string> keys;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(old, "SELECT key FROM kv INDEXED BY sqlite_autoindex_kv_1 ORDER BY key", -1,
                               &st, nullptr) == SQLITE_OK) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) keys.push_back(text(st, 0));
            if (rc != SQLITE_DONE) unlisted = true;
        } else {
            unlisted = true;
        }
        sqlite3_finalize(st);
        st = nullptr;
        if (sqlite3_prepare_v2(old, "SELECT type, value FROM kv WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            for (const std::string& key : keys) {
                sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW) {
                    std::string type = text(st, 0);
                    kept[key] = KeyValueRow{type.empty() ? 's' : type[0], text(st, 1)};
                } else {
                    lost.push_back(key);
                }
                sqlite3_reset(st);
            }
        } else {
            lost = keys;
        }
        sqlite3_finalize(st);
        if (unlisted &&
            sqlite3_prepare_v2(old, "SELECT key, type, value FROM kv", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string type = text(st, 1);
                kept.emplace(text(st, 0), KeyValueRow{type.empty() ? 's' : type[0], text(st, 2)});
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(old);
    }

    // Keeps the damaged file (and its journals) next to the new one for whoever wants to look.
    std::string moveAside() {
        std::string aside = path_ + ".corrupt-" + std::to_string(static_cast<long long>(WallClock::now()));
        if (::rename(path_.c_str(), aside.c_str()) != 0) return "";
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::string extra = path_ + suffix;
            if (::access(extra.c_str(), F_OK) == 0) ::rename(extra.c_str(), (aside + suffix).c_str());
        }
        return aside;
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
};

}  // namespace

std::unique_ptr<KeyValueStorage> openKeyValueStorage(const std::string& path, KeyValueRows& rows) {
    auto storage = std::make_unique<SqliteKeyValueStorage>(path);
    if (!storage->open(rows)) return nullptr;
    return storage;
}

}  // namespace engine
