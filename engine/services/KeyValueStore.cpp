// The persistent key-value store: typed values over rows of (key, type, text) kept by a
// KeyValueStorage (an SQLite file, or the browser's localStorage). Every value is also kept in
// memory, so reads never touch the storage; each write reaches the storage before the setter
// returns. Rows: "b" "0"/"1", "i" decimal, "f" nine significant digits (a float reads back bit
// for bit), "s" the string itself.
#include "engine/services/KeyValueStore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStorage.h"

namespace engine {
namespace {

using Value = KeyValueRow;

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
    std::unique_ptr<KeyValueStorage> storage;
    KeyValueRows values;

    void ensureOpen() {
        if (!opened) openLocked(FileUtils::writablePath() + "settings.sqlite");
    }

    bool openLocked(const std::string& file) {
        storage.reset();
        values.clear();
        path = file;
        opened = true;
        storage = openKeyValueStorage(path, values);
        return storage != nullptr;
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
        if (storage) storage->put(key, value);
    }

    void removeKey(const std::string& key) {
        ensureOpen();
        values.erase(key);
        if (storage) storage->erase(key);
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
    impl_->storage.reset();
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
