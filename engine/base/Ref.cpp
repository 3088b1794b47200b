// Reference counting and the autorelease pool.
#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

#include "engine/base/AutoreleasePool.h"

namespace engine {

// Counts references on each object and deletes it when the last one goes. Autoreleasing adds the
// object to the shared pool without changing its count; the pool's drain gives that reference up
// later. The pool holds one entry per autorelease, so an object added twice is released twice.
Ref::~Ref() = default;

void Ref::retain() {
    assert(refs_ > 0 && "retain() on an object that was already freed");
    ++refs_;
}

void Ref::release() {
    assert(refs_ > 0 && "release() called more often than retain()");
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::shared().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::shared() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::drain() {
    // Destructors may autorelease again; keep going until nothing is left.
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        // Destructors may append to objects_, so the loop walks a detached batch that cannot grow
        // under it.
        batch.swap(objects_);
        for (Ref* object : batch) object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
