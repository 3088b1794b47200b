// What this instance changed about players, for entries kept in memory that are keyed by something
// else than the player (a client key): an entry read from the storage after ticket() is good
// while changedSince(its player, its ticket) is false. Stamps are kept per bucket of player ids,
// so a change may send another player's entry back to the storage, but never leaves a stale one.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace lustrax::server {

class ChangeStamps {
public:
    // Taken before the storage is read.
    std::uint64_t ticket() const { return sequence_.load(); }

    // Called once the change is in the storage, before its reply goes out.
    void changed(std::int64_t playerId) {
        const std::uint64_t stamp = sequence_.fetch_add(1) + 1;
        std::atomic<std::uint64_t>& b = bucket(playerId);
        std::uint64_t seen = b.load();
        while (seen < stamp && !b.compare_exchange_weak(seen, stamp)) {}
    }

    // A change of the player may have reached the storage after the ticket was taken.
    bool changedSince(std::int64_t playerId, std::uint64_t ticket) const {
        return bucket(playerId).load() > ticket;
    }

private:
    static constexpr std::size_t BUCKETS = 4096;
    std::atomic<std::uint64_t>& bucket(std::int64_t id) {
        return stamps_[static_cast<std::uint64_t>(id) % BUCKETS];
    }
    const std::atomic<std::uint64_t>& bucket(std::int64_t id) const {
        return stamps_[static_cast<std::uint64_t>(id) % BUCKETS];
    }

    std::atomic<std::uint64_t> sequence_{0};
    std::array<std::atomic<std::uint64_t>, BUCKETS> stamps_{};
};

}  // namespace lustrax::server
