// The main loop's queue: worker threads (HTTP, audio, platform callbacks) post completions here;
// the director drains it at the start of every frame, on the main thread.
#pragma once
#include <cstddef>
#include <functional>

namespace engine {

class MainQueue {
public:
    static MainQueue& shared();

    // Thread-safe. The task runs on the main thread during a later drain().
    void post(std::function<void()> task);

    // Main thread only. Runs the tasks posted before the call, in order; tasks they post wait for
    // the next drain. Returns how many ran.
    size_t drain();

    // Number of tasks waiting (for tests and the idle wait of the frame loop).
    size_t pending() const;

    // Drops every waiting task without running it (used when the director ends).
    void clear();
};

}  // namespace engine
