// FrameStats: per-second figures of the window loop, logged when asked for.
#include "engine/backend/sdl/FrameStats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"

namespace engine {

// Sums up frame timings and logs them about once a second, if the environment variable is exactly
// "1". record() adds each frame to the sums and maxima; report() turns them into averages and
// starts the next period. Renderer counters are running totals, so a period's share is the
// difference from the snapshot taken at its start.
FrameStats::FrameStats() {
    const char* on = std::getenv("LUSTRAX_FRAME_STATS");
    enabled_ = on && std::strcmp(on, "1") == 0;
}

void FrameStats::record(double start, double end, bool drawn, const RenderCounters& counters) {
    if (!enabled_) return;
    // The snapshot dates from the end of the first frame, so that frame's own draws are left out.
    if (!started_) {
        started_ = true;
        periodStart_ = lastStart_ = start;
        periodCounters_ = counters;
    }
    gapMax_ = std::max(gapMax_, start - lastStart_);
    lastStart_ = start;
    ++frames_;
    if (drawn) ++drawn_;
    workSum_ += end - start;
    workMax_ = std::max(workMax_, end - start);
    // Checked only at a frame's end, so a period can last longer, say 1.03 s; report() therefore
    // measures its real length.
    if (end - periodStart_ >= 1.0) report(end, counters);
}

void FrameStats::report(double now, const RenderCounters& counters) {
    const double seconds = now - periodStart_;
    const double perDrawn = drawn_ > 0 ? 1.0 / double(drawn_) : 0.0;
    log("SdlApp: frame stats: %ld frames, %ld drawn in %.3f s; work %.2f ms a frame, %.2f ms the "
        "longest; frames at most %.2f ms apart; per drawn frame %.1f draws, %.2f uploads (%.1f KiB)",
        frames_, drawn_, seconds, workSum_ * 1000 / double(std::max(frames_, 1L)), workMax_ * 1000,
        gapMax_ * 1000, double(counters.draws - periodCounters_.draws) * perDrawn,
        double(counters.uploads - periodCounters_.uploads) * perDrawn,
        double(counters.uploadBytes - periodCounters_.uploadBytes) * perDrawn / 1024);
    // lastStart_ is kept, so the gap across two periods counts in the new one.
    periodStart_ = now;
    periodCounters_ = counters;
    frames_ = drawn_ = 0;
    workSum_ = workMax_ = gapMax_ = 0;
}

}  // namespace engine
