// Affine transform arithmetic.
#include "engine/math/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

// Builds, combines and inverts 2D affine maps and finds the box around a transformed rectangle.
// The angle is negated because positive angles turn counter-clockwise when y points up: 90 degrees
// sends (1, 0) to about (0, -1).
AffineTransform AffineTransform::rotationClockwise(float degrees) {
    const double rad = -static_cast<double>(degrees) * std::numbers::pi / 180.0;
    const float cs = static_cast<float>(std::cos(rad));
    const float sn = static_cast<float>(std::sin(rad));
    return {cs, sn, -sn, cs, 0, 0};
}

// The right operand acts first: translation(10, 0) * scaling(2, 2) takes (1, 1) to (12, 2).
AffineTransform AffineTransform::operator*(const AffineTransform& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

Rect AffineTransform::apply(const Rect& r) const {
    const Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                       apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    // After a rotation or a negative scale, any corner can hold an extreme, so all four are
    // compared.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransform::inverted() const {
    const float det = a * d - b * c;
    // A map that flattens the plane, such as scaling(0, 1), has no inverse; the caller gets
    // identity and no other sign of it.
    if (det == 0) return identity();
    const float inv = 1.0f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

}  // namespace engine
