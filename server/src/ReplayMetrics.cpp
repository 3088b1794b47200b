// ReplayMetrics: the Prometheus text of the verifier's figures.
#include "server/src/ReplayMetrics.h"

#include <cstdio>

#include "server/src/Log.h"

namespace lustrax::server {

std::string renderReplayFigures(ReplayStore& store) {
    ReplayFigures f;
    try {
        f = store.figures();
    } catch (const StorageError& e) {
        logLine(LogLevel::Error, "event=replay_figures_failed error=" + logValue(e.what()));
        return "";
    }
    const std::int64_t decided = f.verified + f.mismatch;
    char buf[128];
    std::string out;
    out +=
        "# HELP lustrax_verify_queue Replays waiting for the verifier.\n# TYPE lustrax_verify_queue gauge\n";
    out += "lustrax_verify_queue " + std::to_string(f.waiting) + "\n";
    out += "# HELP lustrax_verify_outcomes_total Posted scores by the verifier's outcome.\n";
    out += "# TYPE lustrax_verify_outcomes_total counter\n";
    out += "lustrax_verify_outcomes_total{outcome=\"verified\"} " + std::to_string(f.verified) + "\n";
    out += "lustrax_verify_outcomes_total{outcome=\"mismatch\"} " + std::to_string(f.mismatch) + "\n";
    out += "lustrax_verify_outcomes_total{outcome=\"no replay\"} " + std::to_string(f.noReplay) + "\n";
    out += "# HELP lustrax_verify_replay_seconds CPU time per replay, summed and counted.\n";
    out += "# TYPE lustrax_verify_replay_seconds summary\n";
    std::snprintf(buf, sizeof buf, "lustrax_verify_replay_seconds_sum %.6f\n",
                  static_cast<double>(f.replayMicros) / 1e6);
    out += buf;
    out += "lustrax_verify_replay_seconds_count " + std::to_string(decided) + "\n";
    return out;
}

}  // namespace lustrax::server
