// Event listener factories and the serving rule.
#include "engine/events/EventListener.h"

#include "engine/scene/Node.h"

namespace engine {

bool EventListener::isServing() const { return enabled_ && registered_ && (!node_ || node_->isRunning()); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne;
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard;
    l->autorelease();
    return l;
}

}  // namespace engine
