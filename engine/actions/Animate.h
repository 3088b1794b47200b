// Animate: shows an Animation's frames on a sprite, one per delay.
#pragma once
#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Animation.h"

namespace engine {

class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    Animate* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animation* getAnimation() const { return animation_.get(); }

protected:
    RefPtr<Animation> animation_;
    RefPtr<SpriteFrame> original_;
    int shown_ = -1;
};

}  // namespace engine
