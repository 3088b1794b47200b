// The persistent key-value store on SQLite. Every value is also kept in memory, so reads never
// touch the disk; each write is its own transaction in WAL mode with synchronous=FULL, so it is
// on disk when the setter returns. Rows are (key, type, text): "b" "0"/"1", "i" decimal,
// "f" nine significant digits (a float reads back bit for bit), "s" the string itself.
#include "engine/services/KeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/services/FileUtils.h"

namespace engine {
namespace {

struct Value {
    char type = 's';
    std::string text;
};

std::string floatText(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

// A float read as an integer, or text holding a larger number, saturates at the int range
// instead of wrapping (or, for a float, converting out of range, which is undefined).
long long parseInteger(const Value& value) {
    if (value.type == 'f') {
        double number = std::strtod(value.text.c_str(), nullptr);
        if (!std::isfinite(number)) return 0;
        return static_cast<long long>(std::clamp(number, double(INT_MIN), double(INT_MAX)));
    }
    return std::clamp<long long>(std::strtoll(value.text.c_str(), nullptr, 10), INT_MIN, INT_MAX);
}

}  // namespace

struct KeyValueStore::Impl {
    mutable std::mutex mutex;
    std::string path;
    bool opened = false;  // open() ran (successfully or not); until then the first use opens the default
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    std::map<std::string, Value> values;

    ~Impl() { closeDatabase(); }

    void closeDatabase() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        upsert = erase = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    void ensureOpen() {
        if (!opened) openLocked(FileUtils::writablePath() + "settings.sqlite");
    }

    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Opens the file, checks it and loads every row. Returns "" or why the file is unusable.
    std::string tryOpen(bool& unusableFile) {
        unusableFile = false;
        // Create the file ourselves so that it is 0600 from its first byte; SQLite gives its
        // journal and WAL files the same mode as the database.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return std::string("cannot open: ") + std::strerror(errno);
        ::fchmod(fd, 0600);
        ::close(fd);

        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::string why = db ? sqlite3_errmsg(db) : "out of memory";
            return why;
        }
        sqlite3_busy_timeout(db, 2000);
        unusableFile = true;  // from here on a failure means the file's content is bad

        std::string check;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &statement, nullptr) != SQLITE_OK) {
            return sqlite3_errmsg(db);
        }
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            check = text ? reinterpret_cast<const char*>(text) : "";
        } else {
            check = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
        // The log line must stay one line.
        for (char& c : check)
            if (c == '\n') c = ' ';
        if (check != "ok") return "integrity check: " + check;

        if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
            !exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                  "value TEXT NOT NULL)")) {
            return sqlite3_errmsg(db);
        }
        if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &statement, nullptr) != SQLITE_OK) {
            return sqlite3_errmsg(db);
        }
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            auto column = [&](int i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                return std::string(text ? reinterpret_cast<const char*>(text) : "",
                                   static_cast<size_t>(sqlite3_column_bytes(statement, i)));
            };
            std::string type = column(1);
            values[column(0)] = Value{type.empty() ? 's' : type[0], column(2)};
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) return sqlite3_errmsg(db);

        unusableFile = false;
        if (sqlite3_prepare_v2(db,
                               "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                               -1, &upsert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "DELETE FROM kv WHERE key = ?1", -1, &erase, nullptr) != SQLITE_OK) {
            return sqlite3_errmsg(db);
        }
        return "";
    }

    // What can still be read from a damaged file: every key the key index lists, each looked up
    // on its own so that one damaged page costs only the values on it. `lost` gets the keys
    // whose value cannot be read; `unlisted` is set when the index itself is damaged, so that
    // values it no longer lists may be gone too (a plain scan then adds whatever it still reaches).
    void salvage(std::map<std::string, Value>& kept, std::vector<std::string>& lost, bool& unlisted) {
        unlisted = false;
        sqlite3* old = nullptr;
        if (sqlite3_open_v2(path.c_str(), &old, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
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
                    kept[key] = Value{type.empty() ? 's' : type[0], text(st, 1)};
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
                kept.emplace(text(st, 0), Value{type.empty() ? 's' : type[0], text(st, 2)});
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(old);
    }

    // Keeps the damaged file (and its journals) next to the new one for whoever wants to look.
    std::string moveAside() {
        std::string aside = path + ".corrupt-" + std::to_string(static_cast<long long>(WallClock::now()));
        if (::rename(path.c_str(), aside.c_str()) != 0) return "";
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::string extra = path + suffix;
            if (::access(extra.c_str(), F_OK) == 0) ::rename(extra.c_str(), (aside + suffix).c_str());
        }
        return aside;
    }

    bool openLocked(const std::string& file) {
        closeDatabase();
        values.clear();
        path = file;
        opened = true;

        if (!FileUtils::createDirectories(FileUtils::directoryOf(path))) {
            engine::log("KeyValueStore: cannot create the folder of %s (%s); values are kept in memory only",
                        path.c_str(), std::strerror(errno));
            return false;
        }
        bool unusableFile = false;
        std::string why = tryOpen(unusableFile);
        if (why.empty()) return true;
        closeDatabase();
        values.clear();
        if (!unusableFile) {
            engine::log("KeyValueStore: cannot use %s (%s); values are kept in memory only", path.c_str(),
                        why.c_str());
            return false;
        }
        std::map<std::string, Value> kept;
        std::vector<std::string> lost;
        bool unlisted = false;
        salvage(kept, lost, unlisted);
        std::string aside = moveAside();
        if (aside.empty()) {
            values = std::move(kept);
            engine::log(
                "KeyValueStore: %s is corrupt (%s) and cannot be moved aside; the %zu values still readable "
                "are kept in memory only",
                path.c_str(), why.c_str(), values.size());
            return false;
        }
        std::string again = tryOpen(unusableFile);
        if (!again.empty()) {
            closeDatabase();
            values = std::move(kept);
            engine::log(
                "KeyValueStore: %s is corrupt (%s), moved to %s, and a new file cannot be made (%s); the %zu "
                "values still readable are kept in memory only",
                path.c_str(), why.c_str(), aside.c_str(), again.c_str(), values.size());
            return false;
        }
        // Whatever could be read goes into the new file; the log says what could not.
        exec("BEGIN");  // one sync for all of them
        for (auto& [key, value] : kept) write(key, value.type, value.text);
        if (!exec("COMMIT")) {
            engine::log("KeyValueStore: cannot store the values read back (%s); they are kept in memory only",
                        sqlite3_errmsg(db));
            exec("ROLLBACK");
        }
        std::string lostText;
        for (const std::string& key : lost) lostText += (lostText.empty() ? "\"" : ", \"") + key + "\"";
        if (unlisted)
            lostText += lostText.empty() ? "any values it no longer lists" : ", and any it no longer lists";
        engine::log("KeyValueStore: %s is corrupt (%s); moved to %s, kept %zu values, lost %s", path.c_str(),
                    why.c_str(), aside.c_str(), kept.size(), lostText.empty() ? "none" : lostText.c_str());
        return true;
    }

    const Value* find(const std::string& key) {
        ensureOpen();
        auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    }

    void write(const std::string& key, char type, std::string text) {
        ensureOpen();
        Value& value = values[key];
        value.type = type;
        value.text = std::move(text);
        if (!upsert) return;
        char typeText[2] = {type, '\0'};
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, typeText, 1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 3, value.text.data(), static_cast<int>(value.text.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(upsert) != SQLITE_DONE) {
            engine::log("KeyValueStore: cannot store \"%s\" (%s); it is kept in memory only", key.c_str(),
                        sqlite3_errmsg(db));
        }
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
    }

    void removeKey(const std::string& key) {
        ensureOpen();
        values.erase(key);
        if (!erase) return;
        sqlite3_bind_text(erase, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(erase) != SQLITE_DONE) {
            engine::log("KeyValueStore: cannot remove a value (%s)", sqlite3_errmsg(db));
        }
        sqlite3_reset(erase);
        sqlite3_clear_bindings(erase);
    }
};

KeyValueStore& KeyValueStore::shared() {
    static KeyValueStore store;
    return store;
}

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;

bool KeyValueStore::open(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->openLocked(path);
}

void KeyValueStore::close() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->closeDatabase();
    impl_->values.clear();
    impl_->path.clear();
    impl_->opened = false;
}

const std::string& KeyValueStore::path() const { return impl_->path; }

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Value* value = impl_->find(key);
    if (!value) return defaultValue;
    if (value->type == 's') return value->text == "true" || value->text == "1";
    return parseInteger(*value) != 0;
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Value* value = impl_->find(key);
    if (!value) return defaultValue;
    return static_cast<int>(parseInteger(*value));
}

float KeyValueStore::getFloat(const std::string& key, float defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Value* value = impl_->find(key);
    if (!value) return defaultValue;
    return std::strtof(value->text.c_str(), nullptr);
}

std::string KeyValueStore::getString(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Value* value = impl_->find(key);
    if (!value) return defaultValue;
    if (value->type == 'b') return value->text == "1" ? "true" : "false";
    return value->text;
}

bool KeyValueStore::has(const std::string& key) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->find(key) != nullptr;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, 'b', value ? "1" : "0");
}

void KeyValueStore::setInt(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, 'i', std::to_string(value));
}

void KeyValueStore::setFloat(const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, 'f', floatText(value));
}

void KeyValueStore::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, 's', value);
}

void KeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->removeKey(key);
}

}  // namespace engine
