// FrameStats: the window loop's own figures, for benchmarks and for finding a slow frame. With
// LUSTRAX_FRAME_STATS=1 the loop logs one line a second: frames run and drawn, the work a frame
// took (events, the director's frame, drawing, present), the longest gap between two frame starts,
// and the renderer's draw calls and texture uploads per drawn frame.
#pragma once

#include "engine/render/Renderer.h"

namespace engine {

class FrameStats {
public:
    // The LUSTRAX_FRAME_STATS environment variable decides; `enabled` overrides it in tests.
    FrameStats();
    explicit FrameStats(bool enabled) : enabled_(enabled) {}

    bool isEnabled() const { return enabled_; }
    // One frame that started at `start` and ended at `end` (seconds on a steady clock), drawn or
    // not, with the renderer's counters as they stood at its end. Logs when a second is full.
    void record(double start, double end, bool drawn, const RenderCounters& counters);

private:
    void report(double now, const RenderCounters& counters);

    bool enabled_ = false;
    bool started_ = false;
    double periodStart_ = 0, lastStart_ = 0;
    long frames_ = 0, drawn_ = 0;
    double workSum_ = 0, workMax_ = 0, gapMax_ = 0;
    RenderCounters periodCounters_;
};

}  // namespace engine
