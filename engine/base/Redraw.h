// Whether what is on screen changed since the last drawn frame. Everything that changes a
// picture marks it (node setters, sprite frames, label text, particles, input, scene switches,
// posted completions, window events); a backend that draws only marked frames leaves a still
// screen costing next to nothing. Main thread only, like the nodes.
#pragma once

namespace engine {

namespace redraw_detail {
inline bool pending = true;
}

inline void markRedraw() { redraw_detail::pending = true; }
// True when a frame was marked since the last call, which clears the mark.
inline bool takeRedraw() {
    const bool was = redraw_detail::pending;
    redraw_detail::pending = false;
    return was;
}

}  // namespace engine
