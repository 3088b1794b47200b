// Which waiting replays shed() lets go, the same on every back end: the queue below the top
// entries keeps its first replays in claim order and a random sample of the others, `bound` in
// all, and the rest is let go. Replays under a lease (being played) always stay.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "server/storage/ReplayStore.h"

namespace lustrax::server {

struct WaitingReplay {
    std::int64_t playerId = 0;
    std::int64_t game = 0;
    bool sampled = false;  // in the sample already
    bool leased = false;
};

struct ShedPlan {
    std::vector<WaitingReplay> toSample, toSkip;
};

// `queue`: the waiting replays below the top entries, in claim order.
ShedPlan planShed(const std::vector<WaitingReplay>& queue, const ShedPolicy& policy, std::mt19937_64& random);

}  // namespace lustrax::server
