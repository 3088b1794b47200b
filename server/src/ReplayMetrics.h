// The verifier's figures on /metrics: the queue of replays still to play (and its top entries),
// the outcomes so far, the CPU time the replays took, and how long ago a verifier last claimed
// one, read from the database when the page is asked for.
#pragma once
#include <cstdint>
#include <string>

#include "server/storage/ReplayStore.h"

namespace lustrax::server {

// Replays have waited this long with no verifier claiming any: the verifiers are gone (or were
// never started), and where only verified scores count, boards and ratings stand still.
inline constexpr std::int64_t VERIFIER_STALL_MS = 120'000;

bool verifierStalled(const ReplayFigures& f, std::int64_t nowMs);

std::string renderReplayFigures(ReplayStore& store, std::int64_t nowMs);

}  // namespace lustrax::server
