// Shared pieces of the request tests: a reply target that records what it got, and pumping the
// main queue until a condition holds.
#pragma once
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/MainQueue.h"
#include "engine/base/Ref.h"

namespace nettest {

// A long-lived target (like the managers): any Ref that is not a node.
class Recorder : public engine::Ref {
public:
    static Recorder* make() { return new Recorder(); }
    void onReply(std::string reply) { replies.push_back(std::move(reply)); }
    std::vector<std::string> replies;

private:
    Recorder() = default;
};

template <typename Condition>
bool pumpUntil(Condition done, int timeoutMs = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        engine::MainQueue::shared().drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Drains for a while without expecting anything (to show that nothing more arrives).
inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

}  // namespace nettest
