// ActionManager: entries are marked removed and reaped when no pass is walking them; released
// actions (and what their callbacks captured) die only after the list is consistent again.
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

// Keeps the list of running actions and steps them, while letting callbacks add or remove actions
// in the middle of a pass. Adding puts an entry in entries_ and then starts the action; update()
// steps a snapshot of that list. Removal sets the entry's removed flag, stops the action and
// leaves the erasing to compact(), which waits until depth_ is back to zero. Lookups skip flagged
// entries, so a stopped action is gone for callers even while its entry is still listed.
std::shared_ptr<ActionManager::Entry> ActionManager::findLive(const Action* action) const {
    for (const auto& e : entries_)
        if (!e->removed && e->action.get() == action) return e;
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    if (findLive(action)) {
        log("ActionManager: an action already running was run again (clone() it to reuse it)");
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->action = action;
    entry->target = target;
    // Listed before it is started, so code reached from startWithTarget() already finds the action
    // here.
    entries_.push_back(entry);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (auto e = findLive(action)) {
        e->removed = true;
        e->action->stop();
    }
    compact();
}

void ActionManager::stopWhere(const std::function<bool(const Entry&)>& matches, bool firstOnly) {
    // Walks a copy: stop() can run code that changes entries_, which would invalidate iterators
    // into it.
    for (const auto& e : std::vector(entries_)) {
        if (e->removed || !matches(*e)) continue;
        // Flagged before stop(), so a nested removal skips this entry instead of stopping it
        // twice.
        e->removed = true;
        e->action->stop();
        if (firstOnly) break;
    }
    compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    stopWhere([&](const Entry& e) { return e.target == target && e.action->getTag() == tag; }, true);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    stopWhere([&](const Entry& e) { return e.target == target && e.action->getTag() == tag; }, false);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    stopWhere([&](const Entry& e) { return e.target == target; }, false);
}

void ActionManager::removeAllActions() {
    stopWhere([](const Entry&) { return true; }, false);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& e : entries_)
        if (!e->removed && e->target == target && e->action->getTag() == tag) return e->action.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [&](const auto& e) { return !e->removed && e->target == target; }));
}

void ActionManager::update(float dt) {
    // A counter rather than a flag, so a nested update() cannot let compact() run while the outer
    // pass is still walking.
    ++depth_;
    const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (const auto& e : snapshot) {
        if (e->removed || !e->target->isRunning()) continue;
        // The entry holds its target as a raw pointer; this reference keeps the node alive if the
        // step drops its last owner.
        RefPtr<Node> node(e->target);
        RefPtr<Action> action(e->action);
        action->step(dt);
        // An entry removed during its own step was already stopped by that removal.
        if (!e->removed && action->isDone()) {
            e->removed = true;
            action->stop();
        }
    }
    --depth_;
    compact();
}

void ActionManager::compact() {
    if (depth_ > 0) return;
    std::vector<std::shared_ptr<Entry>> dead;
    auto keep =
        std::stable_partition(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed; });
    // Moved out rather than erased in place, so no action is destroyed while entries_ is being
    // modified.
    dead.assign(std::make_move_iterator(keep), std::make_move_iterator(entries_.end()));
    entries_.erase(keep, entries_.end());
    // `dead` goes out of scope here: releasing actions may destroy nodes, which call back in.
}

}  // namespace engine
