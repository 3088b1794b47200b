// Scheduler: timed callbacks {owner, key} -> interval, repeat, delay. Cancelling marks an entry
// and the next pass reaps it, so ticks may schedule and unschedule anything, themselves included.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class Scheduler {
public:
    using TickFn = std::function<void(float)>;

    // `owner` identifies the entry together with `key`; when it is a Node, the entry pauses
    // while the node is not running. The owner is retained only while its callback runs, so an
    // owner must unschedule itself before it dies (Node does). Re-scheduling {owner, key}
    // replaces the timing and the callback.
    void schedule(Ref* owner, const std::string& key, TickFn fn, float interval,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void unschedule(const Ref* owner, const std::string& key);
    void unscheduleAllForOwner(const Ref* owner);
    void unscheduleAll();
    bool isScheduled(const Ref* owner, const std::string& key) const;
    size_t size() const;

    // Runs one pass of dt seconds over the entries that existed before the call.
    void update(float dt);

private:
    struct Entry {
        Ref* owner;
        Node* node;  // owner as a Node, or null
        std::string key;
        TickFn fn;
        double interval, delay;
        unsigned repeat;
        unsigned fired = 0;
        double elapsed = 0;    // towards the next firing
        double sinceLast = 0;  // passed to the callback
        bool waitingDelay;
        bool cancelled = false;
    };
    std::shared_ptr<Entry> find(const Ref* owner, const std::string& key) const;
    void reap();

    std::vector<std::shared_ptr<Entry>> entries_;
    int depth_ = 0;
};

}  // namespace engine
