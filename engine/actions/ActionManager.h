// ActionManager: the running actions of every node, stepped once per frame by the director.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    // Retains the action and starts it on `target`.
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t size() const { return entries_.size(); }

    // Steps the actions that were running before the call, of nodes that are running. Actions
    // added during the pass wait for the next one.
    void update(float dt);

private:
    struct Entry {
        RefPtr<Action> action;
        Node* target;
        bool removed = false;
    };
    void compact();
    // Stops the live entries that match (only the first with firstOnly), then reaps.
    void stopWhere(const std::function<bool(const Entry&)>& matches, bool firstOnly);
    std::shared_ptr<Entry> findLive(const Action* action) const;
    std::vector<std::shared_ptr<Entry>> entries_;
    int depth_ = 0;
};

}  // namespace engine
