// A small thread-safe cache keyed by text (serialized replies, a player's figures), each entry
// valid until its own expiry time. Bounded: a full shard first drops its expired entries, then everything.
//
// Invalidation races: a reader takes a ticket before it reads the storage and hands it to put();
// an invalidate() of any key of the same shard in between makes that put() a no-op, so a reply
// read before a write never lands in the cache after the write's invalidation.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lustrax::server {

template <typename Value>
class ExpiringCache {
public:
    // capacity: entries in all (at least one per shard).
    explicit ExpiringCache(std::size_t capacity) : perShard_(capacity / SHARDS > 0 ? capacity / SHARDS : 1) {}

    // The value stored under key when it is still valid at nowMs.
    std::optional<Value> find(std::string_view key, std::int64_t nowMs) {
        Shard& s = shard(key);
        std::lock_guard lock(s.mutex);
        auto it = s.entries.find(key);
        if (it == s.entries.end()) return std::nullopt;
        // A clock that went back makes an entry look younger than it is: treat it as expired too.
        if (nowMs >= it->second.expiresMs || nowMs < it->second.storedMs) {
            s.entries.erase(it);
            return std::nullopt;
        }
        return it->second.value;
    }

    std::uint64_t ticket(std::string_view key) {
        Shard& s = shard(key);
        std::lock_guard lock(s.mutex);
        return s.generation;
    }

    void put(std::string_view key, Value value, std::int64_t nowMs, std::int64_t expiresMs,
             std::uint64_t ticket) {
        Shard& s = shard(key);
        std::lock_guard lock(s.mutex);
        if (s.generation != ticket) return;
        store(s, key, std::move(value), nowMs, expiresMs);
    }

    // For a value whose key is known only once it has been read (together with something else):
    // a ticket taken before the read, which an invalidate() of any key voids.
    std::uint64_t anyTicket() const { return invalidations_.load(); }
    void putUnlessInvalidated(std::string_view key, Value value, std::int64_t nowMs, std::int64_t expiresMs,
                              std::uint64_t anyTicket) {
        Shard& s = shard(key);
        std::lock_guard lock(s.mutex);
        // An invalidate() of this key counts under this shard's lock, so it is seen here.
        if (invalidations_.load() != anyTicket) return;
        store(s, key, std::move(value), nowMs, expiresMs);
    }

    void invalidate(std::string_view key) {
        Shard& s = shard(key);
        std::lock_guard lock(s.mutex);
        ++s.generation;
        ++invalidations_;
        auto it = s.entries.find(key);
        if (it != s.entries.end()) s.entries.erase(it);
    }

    void clear() {
        for (Shard& s : shards_) {
            std::lock_guard lock(s.mutex);
            ++s.generation;
            ++invalidations_;
            s.entries.clear();
        }
    }

private:
    static constexpr std::size_t SHARDS = 16;

    struct Entry {
        Value value;
        std::int64_t storedMs = 0;
        std::int64_t expiresMs = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Shard {
        std::mutex mutex;
        std::uint64_t generation = 0;
        std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries;
    };

    // Under the shard's lock.
    void store(Shard& s, std::string_view key, Value value, std::int64_t nowMs, std::int64_t expiresMs) {
        auto it = s.entries.find(key);
        if (it == s.entries.end() && s.entries.size() >= perShard_) {
            for (auto e = s.entries.begin(); e != s.entries.end();) {
                e = nowMs >= e->second.expiresMs || nowMs < e->second.storedMs ? s.entries.erase(e)
                                                                               : std::next(e);
            }
            if (s.entries.size() >= perShard_) s.entries.clear();
            it = s.entries.end();
        }
        Entry entry{std::move(value), nowMs, expiresMs};
        if (it == s.entries.end()) {
            s.entries.emplace(std::string(key), std::move(entry));
        } else {
            it->second = std::move(entry);
        }
    }

    Shard& shard(std::string_view key) { return shards_[Hash()(key) % SHARDS]; }

    std::size_t perShard_;
    std::array<Shard, SHARDS> shards_;
    std::atomic<std::uint64_t> invalidations_{0};
};

using ReplyCache = ExpiringCache<std::string>;

}  // namespace lustrax::server
