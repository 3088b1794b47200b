// VerifierWatch: a log line when the verifiers stop claiming replays.
#include "server/src/VerifierWatch.h"

#include <chrono>
#include <string>

#include "server/src/Log.h"
#include "server/src/ReplayMetrics.h"

namespace lustrax::server {

namespace {
constexpr auto CHECK_EVERY = std::chrono::seconds(15);
constexpr std::int64_t WARN_AGAIN_MS = 600'000;
}  // namespace

// thread_ is the last member of the class, so the mutex, the condition and the flags exist before
// run() starts using them.
VerifierWatch::VerifierWatch(ReplayStore& store, const Clock& clock)
    : store_(store), clock_(clock), thread_([this] { run(); }) {}

VerifierWatch::~VerifierWatch() {
    {
        // Set under the mutex, so the change cannot fall between run()'s test of stop_ and its
        // sleep, which would miss the wake-up.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void VerifierWatch::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Unlocked during the database read, so the destructor can set stop_ meanwhile. stalled_
        // and lastWarnMs_ need no lock: this thread alone uses them.
        lock.unlock();
        check();
        lock.lock();
        wake_.wait_for(lock, CHECK_EVERY, [this] { return stop_; });
    }
}

void VerifierWatch::check() {
    ReplayFigures f;
    try {
        f = store_.figures();
    } catch (const StorageError&) {
        return;  // the database is away: the requests say so
    }
    const std::int64_t now = clock_.nowMs();
    if (verifierStalled(f, now)) {
        if (!stalled_ || now - lastWarnMs_ >= WARN_AGAIN_MS) {
            // Whole seconds since the last claim, or -1 when none is recorded: a claim at 90000 ms
            // seen at 240000 ms gives 150.
            const std::int64_t since = f.lastClaimMs > 0 ? (now - f.lastClaimMs) / 1000 : -1;
            logLine(LogLevel::Warn,
                    "event=verifier_stalled waiting=" + std::to_string(f.waiting) +
                        " last_claim_s=" + std::to_string(since) + " msg=" +
                        logValue("no lustrax-verify has claimed a replay for two minutes; only "
                                 "verified scores count, so the all-time board and the ratings "
                                 "stand still until one runs"));
            lastWarnMs_ = now;
        }
        stalled_ = true;
    } else if (stalled_) {
        logLine(LogLevel::Info, "event=verifier_resumed waiting=" + std::to_string(f.waiting));
        stalled_ = false;
    }
}

}  // namespace lustrax::server
