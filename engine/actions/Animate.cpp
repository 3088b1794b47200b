// Animate: frame index from progress; the last update shows the last frame.
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Sprite.h"

namespace engine {

// Plays an Animation on a sprite by turning progress into a frame index and setting that frame
// only when the index changes. Starting optionally remembers the sprite's current frame, and
// stop() puts it back, both after a natural end and after an early removal. On a target that is
// not a Sprite the action just lets its time pass.
Animate* Animate::create(Animation* animation) {
    if (!animation) return nullptr;
    auto* a = new Animate;
    a->animation_ = animation;
    a->initWithDuration(animation->getDuration());
    return autoreleased(a);
}

Animate* Animate::clone() const { return create(animation_.get()); }

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No index equals -1, so the first update sets a frame even when it is frame 0.
    shown_ = -1;
    auto* sprite = dynamic_cast<Sprite*>(target);
    original_ = sprite && animation_->getRestoreOriginalFrame() ? sprite->getSpriteFrame() : nullptr;
}

void Animate::stop() {
    // Must run before the base stop(), which clears target_.
    if (auto* sprite = dynamic_cast<Sprite*>(target_); sprite && original_)
        sprite->setSpriteFrame(original_.get());
    original_ = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    const auto& frames = animation_->getFrames();
    if (!sprite || frames.empty()) return;
    const size_t n = frames.size();
    const unsigned loops = std::max(1u, animation_->getLoops());
    size_t index;
    // Without this case t = 1 would wrap to the first frame: 4 frames and 1 loop give 4 % 4 = 0.
    if (t >= 1) {
        index = n - 1;
    } else {
        // With 4 frames, 2 loops and t = 0.625 this is 5, and 5 % 4 shows frame 1 of the second
        // loop.
        const double units = double(t) * double(n) * loops;
        index = size_t(std::floor(units)) % n;
    }
    if (int(index) == shown_) return;
    shown_ = int(index);
    sprite->setSpriteFrame(frames[index].get());
}

}  // namespace engine
