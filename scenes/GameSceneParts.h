// Small helpers shared by the GameScene implementation files (not for other code).
#pragma once
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/math/Geometry.h"

namespace engine {
class Animation;
class Label;
class Node;
class Sprite;
}  // namespace engine

namespace gamescene {

engine::Size visibleSize();
// newSprite that never returns null: a missing picture gives an empty sprite placed the same way,
// so the game plays on (and tests run) without it.
engine::Sprite* sprite(const std::string& name, float x, float y, engine::Node* parent, int zOrder,
                       int scaleMode);
// A powerup stock count at its natural scale (640/W), shrunk further when its digits would be
// wider than the count badge (three digits and more).
void fitStockLabel(engine::Label* label);
// A sprite showing the first frame of an animation (empty when the animation has no frames).
engine::Sprite* firstFrameSprite(engine::Animation* animation);

inline engine::Sequence* sequence(std::initializer_list<engine::FiniteTimeAction*> steps) {
    return engine::Sequence::create(steps);
}
inline engine::CallFunc* call(std::function<void()> fn) { return engine::CallFunc::create(std::move(fn)); }

}  // namespace gamescene
