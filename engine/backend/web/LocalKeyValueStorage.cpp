// The key-value store's rows in the browser's localStorage, which survives a reload and closing
// the tab: one item per key, named "<path>:<key>", holding the type letter and the text ("i42").
// setItem is synchronous, so a write that returned is the browser's to keep.
#include <emscripten.h>
#include <rapidjson/document.h>

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/services/KeyValueStorage.h"

// clang-format off
// Every item under the prefix as one JSON object {key: "type+text"}; null when the storage
// cannot be read (blocked, private mode in some browsers). The caller frees the text.
EM_JS(char*, lx_storage_load, (const char* prefix), {
    try {
        const start = UTF8ToString(prefix);
        const rows = {};
        for (let i = 0; i < localStorage.length; i++) {
            const name = localStorage.key(i);
            if (name !== null && name.startsWith(start)) rows[name.substring(start.length)] = localStorage.getItem(name);
        }
        const text = JSON.stringify(rows);
        const length = lengthBytesUTF8(text) + 1;
        const out = _malloc(length);
        stringToUTF8(text, out, length);
        return out;
    } catch (error) {
        console.log('KeyValueStore: localStorage: ' + error);
        return 0;
    }
});

EM_JS(int, lx_storage_put, (const char* name, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(name), UTF8ToString(value));
        return 1;
    } catch (error) {
        return 0;  // full, or blocked
    }
});

EM_JS(void, lx_storage_remove, (const char* name), {
    try { localStorage.removeItem(UTF8ToString(name)); } catch (error) {}
});
// clang-format on

namespace engine {
namespace {

class LocalKeyValueStorage : public KeyValueStorage {
public:
    explicit LocalKeyValueStorage(std::string prefix) : prefix_(std::move(prefix)) {}

    void put(const std::string& key, const KeyValueRow& row) override {
        const std::string item = std::string(1, row.type) + row.text;
        if (!lx_storage_put((prefix_ + key).c_str(), item.c_str()))
            log("KeyValueStore: the browser refused to store a value (storage full or blocked); it is kept "
                "in "
                "memory only");
    }

    void erase(const std::string& key) override { lx_storage_remove((prefix_ + key).c_str()); }

private:
    std::string prefix_;
};

}  // namespace

std::unique_ptr<KeyValueStorage> openKeyValueStorage(const std::string& path, KeyValueRows& rows) {
    const std::string prefix = path + ":";
    char* text = lx_storage_load(prefix.c_str());
    if (!text) {
        log("KeyValueStore: the browser's storage cannot be used; values are kept in memory only");
        return nullptr;
    }
    rapidjson::Document document;
    document.Parse(text);
    std::free(text);
    if (document.IsObject()) {
        for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it) {
            if (!it->value.IsString() || it->value.GetStringLength() == 0) continue;
            const std::string item(it->value.GetString(), it->value.GetStringLength());
            rows[std::string(it->name.GetString(), it->name.GetStringLength())] =
                KeyValueRow{item[0], item.substr(1)};
        }
    }
    log("KeyValueStore: %zu values from the browser's storage", rows.size());
    return std::make_unique<LocalKeyValueStorage>(prefix);
}

}  // namespace engine
