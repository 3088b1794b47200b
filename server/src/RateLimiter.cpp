#include "server/src/RateLimiter.h"

#include <algorithm>

namespace lustrax::server {

bool RateLimiter::allow(const std::string& client, std::int64_t nowMs) {
    if (perMs_ <= 0) return true;
    std::lock_guard lock(mutex_);
    // Full buckets carry no information; drop them now and then so the map stays small.
    if (buckets_.size() > 100000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double refilled = it->second.tokens + (nowMs - it->second.lastMs) * perMs_;
            it = refilled >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst_, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst_, b.tokens + std::max<std::int64_t>(0, nowMs - b.lastMs) * perMs_);
        b.lastMs = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace lustrax::server
