// What the picture tests check a layout with: a node's box on screen, the box its text really
// takes, and whether boxes lie inside or across each other (half a pixel of slack for rounding).
#pragma once
#include <algorithm>

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Label.h"

namespace layoutcheck {

using engine::Rect;

inline Rect worldBox(const engine::Node* node) {
    return node->getNodeToWorldTransform().apply(Rect(engine::Vec2(0, 0), node->getContentSize()));
}

// The text's own box, centred in the label's content box.
inline Rect textBox(const engine::Label* label) {
    engine::Size content = label->getContentSize();
    engine::Size text = label->getTextSize();
    float w = std::min(content.width, text.width), h = std::min(content.height, text.height);
    return label->getNodeToWorldTransform().apply(
        Rect((content.width - w) / 2, (content.height - h) / 2, w, h));
}

inline bool inside(const Rect& inner, const Rect& outer) {
    const float slack = 0.5f;
    return inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack &&
           inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack;
}

inline bool overlap(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

}  // namespace layoutcheck
