// Touch: one finger's locations, in world points (y up) and view points (y down).
#pragma once
#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

namespace engine {

class Touch : public Ref {
public:
    static Touch* create(int id, const Vec2& viewPoint);

    int getId() const { return id_; }
    Vec2 getLocation() const;          // world
    Vec2 getPreviousLocation() const;  // world
    Vec2 getStartLocation() const;     // world
    Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }
    const Vec2& getLocationInView() const { return view_; }
    const Vec2& getPreviousLocationInView() const { return previousView_; }
    const Vec2& getStartLocationInView() const { return startView_; }

    // The dispatcher moves the touch on.
    void setViewLocation(const Vec2& viewPoint);

protected:
    Touch() = default;

private:
    int id_ = 0;
    Vec2 view_, previousView_, startView_;
};

}  // namespace engine
