// Damage: where two frames' pictures can differ, from the lists of what each frame drew.
//
// A frame is a list of draw units in painter's order, each with a key (everything that decides
// its pixels) and bounds it never draws outside. A pixel outside every unit that the two lists do
// not share (in order: the longest common subsequence of keys) is covered by the same units in the
// same order in both frames, so it comes out the same; only the unshared units' bounds need
// drawing again.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/Geometry.h"

namespace engine {

struct DrawUnit {
    uint64_t key = 0;
    Rect bounds;  // world points; may be empty
};

// The rectangles (whole points, at most `maxRects`, none overlapping another's area by much) that
// cover every unit of `before` and `after` not in their common subsequence. Lists too different
// to compare cheaply give the union of every unit between their common start and end.
std::vector<Rect> damageBetween(const std::vector<DrawUnit>& before, const std::vector<DrawUnit>& after,
                                size_t maxRects = 4);

// Joins rectangles that overlap or nearly touch, then the closest pairs until at most `maxRects`
// are left; empty ones are dropped.
std::vector<Rect> mergeDamage(std::vector<Rect> rects, size_t maxRects);

// The smallest rectangle of whole points holding `r`.
Rect outwardToWholePoints(const Rect& r);

}  // namespace engine
