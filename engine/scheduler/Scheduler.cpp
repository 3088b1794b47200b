// Scheduler: interval ticks that never fire early and at most once per pass. Time accumulates
// in double so that sums of float frame times reach the interval when they should. After a
// long frame the phase is kept but missed firings are dropped (no burst of catch-up ticks).
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/base/RefPtr.h"

namespace engine {

std::shared_ptr<Scheduler::Entry> Scheduler::find(const Ref* owner, const std::string& key) const {
    for (const auto& e : entries_)
        if (!e->cancelled && e->owner == owner && e->key == key) return e;
    return nullptr;
}

void Scheduler::schedule(Ref* owner, const std::string& key, TickFn fn, float interval, unsigned repeat,
                         float delay) {
    if (!owner || !fn) return;
    if (auto old = find(owner, key)) old->cancelled = true;
    auto e = std::make_shared<Entry>();
    e->owner = owner;
    e->node = dynamic_cast<Node*>(owner);
    e->key = key;
    e->fn = std::move(fn);
    e->interval = std::max(0.0f, interval);
    e->delay = std::max(0.0f, delay);
    e->repeat = repeat;
    e->waitingDelay = delay > 0;
    entries_.push_back(std::move(e));
    reap();
}

void Scheduler::unschedule(const Ref* owner, const std::string& key) {
    if (auto e = find(owner, key)) e->cancelled = true;
    reap();
}

void Scheduler::unscheduleAllForOwner(const Ref* owner) {
    for (const auto& e : entries_)
        if (e->owner == owner) e->cancelled = true;
    reap();
}

void Scheduler::unscheduleAll() {
    for (const auto& e : entries_) e->cancelled = true;
    reap();
}

bool Scheduler::isScheduled(const Ref* owner, const std::string& key) const {
    return find(owner, key) != nullptr;
}

size_t Scheduler::size() const {
    return size_t(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
}

void Scheduler::update(float dt) {
    ++depth_;
    const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (const auto& e : snapshot) {
        if (e->cancelled) continue;
        if (e->node && !e->node->isRunning()) continue;
        e->elapsed += dt;
        e->sinceLast += dt;
        if (e->waitingDelay) {
            if (e->elapsed < e->delay) continue;
            e->elapsed -= e->delay;
            e->waitingDelay = false;
        } else {
            if (e->elapsed < e->interval) continue;
            e->elapsed -= e->interval;
        }
        if (e->interval > 0) {
            if (e->elapsed >= e->interval) e->elapsed = std::fmod(e->elapsed, e->interval);
        } else {
            e->elapsed = 0;
        }
        ++e->fired;
        // The last firing unschedules before the call, so the callback may schedule the key anew.
        if (e->repeat != kRepeatForever && e->fired > e->repeat) e->cancelled = true;
        const float passed = float(e->sinceLast);
        e->sinceLast = 0;
        RefPtr<Ref> keep(e->owner);
        e->fn(passed);
    }
    --depth_;
    reap();
}

void Scheduler::reap() {
    if (depth_ > 0) return;
    auto live =
        std::stable_partition(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; });
    std::vector<std::shared_ptr<Entry>> dead(std::make_move_iterator(live),
                                             std::make_move_iterator(entries_.end()));
    entries_.erase(live, entries_.end());
}

}  // namespace engine
