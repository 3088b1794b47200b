// The persistent key-value store: bool, int, float and string values in one SQLite file in the
// user's data folder (permissions 0600). A value written is on disk when the call returns; a
// missing or corrupt file never crashes the game (it keeps what it can read and says in the
// log what it lost).
#pragma once
#include <memory>
#include <string>

namespace engine {

class KeyValueStore {
public:
    // The process-wide store. Its file is <FileUtils::writablePath()>/"settings.sqlite" unless
    // open() chose another one first.
    static KeyValueStore& shared();

    // (Re)opens the store on a file (missing folders are made 0700); closes the previous one. A
    // corrupt file is renamed to "<path>.corrupt-<epoch seconds>" and the store starts with the
    // values that could still be read from it; the log line names the ones lost.
    // Returns false (and logs) when the file cannot be used, in which case the store keeps values
    // in memory only.
    bool open(const std::string& path);
    void close();
    const std::string& path() const;

    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;
    bool has(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);

    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
