// Reference counting for engine objects: retain/release, autorelease into the frame's pool.
#pragma once

namespace engine {

// Every node, action, texture and listener derives from Ref. A new object starts with one
// reference owned by its creator; `create()` factories hand it to the autorelease pool, so a
// caller that keeps it must retain() it (or hold a RefPtr).
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    // Drops one reference; the object is deleted when none is left.
    void release();
    // Releases once when the current frame's pool is drained. Returns this.
    Ref* autorelease();
    unsigned referenceCount() const { return refs_; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    unsigned refs_ = 1;
};

// The tail of a create() factory that needs no init step: autoreleases obj and returns it.
template <class T>
T* autoreleased(T* obj) {
    obj->autorelease();
    return obj;
}

// The body of a create() factory: runs initFn(obj); on success autoreleases obj and returns it,
// on failure releases it and returns nullptr.
template <class T, class Init>
T* makeAutoreleased(T* obj, Init&& initFn) {
    if (!obj) return nullptr;
    if (!initFn(obj)) {
        obj->release();
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

}  // namespace engine
