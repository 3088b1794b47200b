// The bound of the verifier's queue and the sample of what it lets go.
#include "server/storage/ReplayShed.h"

#include <algorithm>
#include <cmath>

namespace lustrax::server {

ShedPlan planShed(const std::vector<WaitingReplay>& queue, const ShedPolicy& policy,
                  std::mt19937_64& random) {
    ShedPlan plan;
    const std::int64_t bound = std::max<std::int64_t>(policy.bound, 0);
    if (static_cast<std::int64_t>(queue.size()) <= bound) return plan;
    const double share = std::clamp(policy.sample, 0.0, 1.0);
    const std::int64_t sampleRoom = std::llround(static_cast<double>(bound) * share);
    const std::int64_t orderedRoom = bound - sampleRoom;
    std::int64_t ordered = 0, sampled = 0;
    std::vector<WaitingReplay> beyond;
    for (const WaitingReplay& r : queue) {
        if (r.sampled) {
            ++sampled;
        } else if (ordered < orderedRoom) {
            ++ordered;
        } else if (!r.leased) {
            beyond.push_back(r);
        }
    }
    const std::size_t take = std::min<std::size_t>(
        beyond.size(), static_cast<std::size_t>(std::max<std::int64_t>(sampleRoom - sampled, 0)));
    // A partial shuffle: the first `take` are a uniform sample of the lot.
    for (std::size_t i = 0; i < take; ++i) {
        std::uniform_int_distribution<std::size_t> pick(i, beyond.size() - 1);
        std::swap(beyond[i], beyond[pick(random)]);
    }
    plan.toSample.assign(beyond.begin(), beyond.begin() + static_cast<std::ptrdiff_t>(take));
    plan.toSkip.assign(beyond.begin() + static_cast<std::ptrdiff_t>(take), beyond.end());
    return plan;
}

}  // namespace lustrax::server
