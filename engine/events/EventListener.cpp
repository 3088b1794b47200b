// Event listener factories and the serving rule.
#include "engine/events/EventListener.h"

#include "engine/scene/Node.h"

namespace engine {

// The factories return autoreleased listeners, so one must be added to a dispatcher or retained to
// outlive the pool; isServing lets a listener without a node serve on its two flags alone.
bool EventListener::isServing() const { return enabled_ && registered_ && (!node_ || node_->isRunning()); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return autoreleased(new EventListenerTouchOneByOne);
}

EventListenerKeyboard* EventListenerKeyboard::create() { return autoreleased(new EventListenerKeyboard); }
EventListenerWheel* EventListenerWheel::create() { return autoreleased(new EventListenerWheel); }

}  // namespace engine
