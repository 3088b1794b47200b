// Where the key-value store keeps its rows, behind KeyValueStore's typed values and in-memory
// copy. Each build links one implementation: an SQLite file (services/SqliteKeyValueStorage.cpp)
// or the browser's localStorage (backend/web/LocalKeyValueStorage.cpp).
#pragma once
#include <map>
#include <memory>
#include <string>

namespace engine {

// A stored value: its type ('b' "0"/"1", 'i' decimal, 'f' nine significant digits, 's' the
// string itself) and its text.
struct KeyValueRow {
    char type = 's';
    std::string text;
};
using KeyValueRows = std::map<std::string, KeyValueRow>;

class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;
    // Each write is durable when it returns; a failure is logged and the value stays in memory.
    virtual void put(const std::string& key, const KeyValueRow& row) = 0;
    virtual void erase(const std::string& key) = 0;
};

// Opens the storage named `path` and reads every row into `rows`. nullptr (and one log line) when
// it cannot be used: the store then keeps values in memory only.
std::unique_ptr<KeyValueStorage> openKeyValueStorage(const std::string& path, KeyValueRows& rows);

}  // namespace engine
