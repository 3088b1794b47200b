// Token buckets by client (a player id or an address): a burst, then a steady rate.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lustrax::server {

class RateLimiter {
public:
    // perMinute 0 turns the limit off.
    RateLimiter(double burst, double perMinute) : burst_(burst), perMs_(perMinute / 60000.0) {}
    // Takes one token for the client; false when none is left.
    bool allow(const std::string& client, std::int64_t nowMs);

private:
    struct Bucket {
        double tokens;
        std::int64_t lastMs;
    };
    double burst_;
    double perMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace lustrax::server
