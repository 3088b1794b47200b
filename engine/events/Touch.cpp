// Touch locations.
#include "engine/events/Touch.h"

#include "engine/scene/Node.h"

namespace engine {

// Stores a finger's positions as view points only and converts them to world points on each call.
// A new touch has all three points equal, so its delta starts at zero.
Touch* Touch::create(int id, const Vec2& viewPoint) {
    auto* t = new Touch;
    t->id_ = id;
    t->view_ = t->previousView_ = t->startView_ = viewPoint;
    return autoreleased(t);
}

Vec2 Touch::getLocation() const { return Node::convertViewToWorld(view_); }
Vec2 Touch::getPreviousLocation() const { return Node::convertViewToWorld(previousView_); }
Vec2 Touch::getStartLocation() const { return Node::convertViewToWorld(startView_); }

void Touch::setViewLocation(const Vec2& viewPoint) {
    // The old point must be saved before it is overwritten, since getDelta is the difference of
    // the two.
    previousView_ = view_;
    view_ = viewPoint;
}

}  // namespace engine
