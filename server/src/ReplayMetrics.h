// The verifier's figures on /metrics: the queue of replays still to play, the outcomes so far,
// and the CPU time the replays took, read from the database when the page is asked for.
#pragma once
#include <string>

#include "server/storage/ReplayStore.h"

namespace lustrax::server {

std::string renderReplayFigures(ReplayStore& store);

}  // namespace lustrax::server
