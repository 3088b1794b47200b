// Animation: frames and timing for Animate.
#include "engine/render/Animation.h"

namespace engine {

// Collects retained sprite frames and works out how long playing them takes. Both ways of adding
// go through addSpriteFrame, which skips null, so the frame count can be lower than the length of
// the list passed in.
Animation* Animation::create() { return autoreleased(new Animation); }

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->delay_ = delayPerUnit;
    animation->loops_ = loops;
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame) frames_.emplace_back(frame);
}

bool Animation::addSpriteFrameWithFile(const std::string& fileName) {
    SpriteFrame* frame = SpriteFrame::create(fileName);
    if (!frame) return false;
    addSpriteFrame(frame);
    return true;
}

// Three frames with a delay of 0.5 and 2 loops give 3; without frames or with 0 loops the result
// is 0.
float Animation::getDuration() const { return delay_ * float(frames_.size()) * float(loops_); }

}  // namespace engine
