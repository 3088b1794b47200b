// ReplayMetrics: the Prometheus text of the verifier's figures.
#include "server/src/ReplayMetrics.h"

#include <algorithm>
#include <cstdio>

#include "server/src/Log.h"

namespace lustrax::server {

// Takes the verifier's figures from the store in one call and prints them as Prometheus text. The
// stall flag and the claim age use the same figures and the same clock value, so they agree with
// each other. A storage failure is logged and gives empty text, so a page that includes this
// section can still show the rest.
bool verifierStalled(const ReplayFigures& f, std::int64_t nowMs) {
    // The later of the two times counts, so a quiet spell is not a stall: with the last claim at
    // 1000000, the oldest waiting replay at 5000000 and now 5010000, the wait is 10000 ms, not
    // 4010000.
    return f.waiting > 0 && nowMs - std::max(f.lastClaimMs, f.oldestWaitingMs) > VERIFIER_STALL_MS;
}

std::string renderReplayFigures(ReplayStore& store, std::int64_t nowMs) {
    ReplayFigures f;
    try {
        // Only StorageError is handled here; any other exception reaches the caller.
        f = store.figures();
    } catch (const StorageError& e) {
        logLine(LogLevel::Error, "event=replay_figures_failed error=" + logValue(e.what()));
        return "";
    }
    // Only these two outcomes enter the count printed beside the CPU time, so sum divided by count
    // leaves out scores with no replay and skipped ones.
    const std::int64_t played = f.verified + f.mismatch;
    char buf[128];
    std::string out;
    out +=
        "# HELP lustrax_verify_queue Replays waiting for the verifier.\n# TYPE lustrax_verify_queue gauge\n";
    out += "lustrax_verify_queue " + std::to_string(f.waiting) + "\n";
    out += "# HELP lustrax_verify_queue_top Of those, among the top entries of their league.\n";
    out += "# TYPE lustrax_verify_queue_top gauge\n";
    out += "lustrax_verify_queue_top " + std::to_string(f.waitingTop) + "\n";
    out += "# HELP lustrax_verify_outcomes_total Posted scores by the verifier's outcome.\n";
    out += "# TYPE lustrax_verify_outcomes_total counter\n";
    out += "lustrax_verify_outcomes_total{outcome=\"verified\"} " + std::to_string(f.verified) + "\n";
    out += "lustrax_verify_outcomes_total{outcome=\"mismatch\"} " + std::to_string(f.mismatch) + "\n";
    out += "lustrax_verify_outcomes_total{outcome=\"no replay\"} " + std::to_string(f.noReplay) + "\n";
    out += "lustrax_verify_outcomes_total{outcome=\"skipped\"} " + std::to_string(f.skipped) + "\n";
    out += "# HELP lustrax_verify_replay_seconds CPU time per replay, summed and counted.\n";
    out += "# TYPE lustrax_verify_replay_seconds summary\n";
    std::snprintf(buf, sizeof buf, "lustrax_verify_replay_seconds_sum %.6f\n",
                  static_cast<double>(f.replayMicros) / 1e6);
    out += buf;
    out += "lustrax_verify_replay_seconds_count " + std::to_string(played) + "\n";
    out +=
        "# HELP lustrax_verify_last_claim_age_seconds Since a verifier last claimed a replay (-1: never).\n";
    out += "# TYPE lustrax_verify_last_claim_age_seconds gauge\n";
    // A claim 2500 ms ago prints 2.500. A claim time of 0 means none yet and prints -1.000, where
    // the subtraction would give an enormous age.
    std::snprintf(buf, sizeof buf, "lustrax_verify_last_claim_age_seconds %.3f\n",
                  f.lastClaimMs > 0 ? static_cast<double>(nowMs - f.lastClaimMs) / 1e3 : -1.0);
    out += buf;
    out +=
        "# HELP lustrax_verify_stalled 1 when replays have waited two minutes with no verifier claiming "
        "any.\n";
    out += "# TYPE lustrax_verify_stalled gauge\n";
    out += std::string("lustrax_verify_stalled ") + (verifierStalled(f, nowMs) ? "1" : "0") + "\n";
    return out;
}

}  // namespace lustrax::server
