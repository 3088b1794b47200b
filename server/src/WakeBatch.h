// Wake-ups of event loops held back while one thread fulfils many pending replies at once (a score
// batch's), then given once per loop when the batch ends: each wake-up of a sleeping loop is a
// system call on both sides, and a batch's replies would otherwise pay it one by one.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace lustrax::server {

class WakeBatch {
public:
    WakeBatch() : outer_(current()) { current() = this; }
    ~WakeBatch() {
        current() = outer_;
        for (auto& w : wakes_) w.second();
    }
    WakeBatch(const WakeBatch&) = delete;
    WakeBatch& operator=(const WakeBatch&) = delete;

    // Runs `wake` at the end of this thread's open batch (once per `loop`), or now when none is open.
    static void wake(const void* loop, std::function<void()> wake) {
        WakeBatch* batch = current();
        if (!batch) return wake();
        for (auto& w : batch->wakes_) {
            if (w.first == loop) return;
        }
        batch->wakes_.emplace_back(loop, std::move(wake));
    }

private:
    static WakeBatch*& current() {
        thread_local WakeBatch* open = nullptr;
        return open;
    }
    WakeBatch* outer_;
    std::vector<std::pair<const void*, std::function<void()>>> wakes_;
};

}  // namespace lustrax::server
