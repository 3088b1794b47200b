// Damage: the longest common subsequence of two frames' draw keys, and the merging of what is left.
#include "engine/render/Damage.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Above this many cells the subsequence table costs more than drawing the difference whole.
constexpr size_t kMaxTableCells = 64 * 1024;

bool isEmpty(const Rect& r) { return !(r.size.width > 0) || !(r.size.height > 0); }

float area(const Rect& r) { return isEmpty(r) ? 0.0f : r.size.width * r.size.height; }

Rect unite(const Rect& a, const Rect& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    const float minX = std::min(a.getMinX(), b.getMinX()), minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX()), maxY = std::max(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Whether one rectangle covering both costs little more than the two apart.
bool worthJoining(const Rect& a, const Rect& b) {
    return area(unite(a, b)) <= (area(a) + area(b)) * 1.25f + 64.0f * 64.0f;
}

}  // namespace

Rect outwardToWholePoints(const Rect& r) {
    if (isEmpty(r)) return Rect();
    const float minX = std::floor(r.getMinX()), minY = std::floor(r.getMinY());
    const float maxX = std::ceil(r.getMaxX()), maxY = std::ceil(r.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

std::vector<Rect> mergeDamage(std::vector<Rect> rects, size_t maxRects) {
    rects.erase(std::remove_if(rects.begin(), rects.end(), isEmpty), rects.end());
    for (Rect& r : rects) r = outwardToWholePoints(r);
    // Join whatever is worth joining until nothing changes.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (worthJoining(rects[i], rects[j])) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + long(j));
                    joined = true;
                    break;
                }
    }
    // Then the pair that grows least, until few enough are left.
    while (rects.size() > std::max<size_t>(maxRects, 1)) {
        size_t bi = 0, bj = 1;
        float best = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const float growth = area(unite(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (best < 0 || growth < best) {
                    best = growth;
                    bi = i;
                    bj = j;
                }
            }
        rects[bi] = unite(rects[bi], rects[bj]);
        rects.erase(rects.begin() + long(bj));
    }
    return rects;
}

std::vector<Rect> damageBetween(const std::vector<DrawUnit>& before, const std::vector<DrawUnit>& after,
                                size_t maxRects) {
    // The common start and end are shared as they are; only the middle needs the table.
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head].key == after[head].key) ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail].key == after[after.size() - 1 - tail].key)
        ++tail;
    const size_t n = before.size() - head - tail, m = after.size() - head - tail;
    std::vector<Rect> damage;
    if (n == 0 && m == 0) return damage;

    std::vector<bool> keptBefore(n, false), keptAfter(m, false);
    if (n > 0 && m > 0 && (n + 1) * (m + 1) <= kMaxTableCells) {
        // lengths[i][j]: the common subsequence of before[i..] and after[j..] (middle parts).
        std::vector<uint16_t> lengths((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> uint16_t& { return lengths[i * (m + 1) + j]; };
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) = before[head + i].key == after[head + j].key ? uint16_t(at(i + 1, j + 1) + 1)
                                                                       : std::max(at(i + 1, j), at(i, j + 1));
        for (size_t i = 0, j = 0; i < n && j < m;) {
            if (before[head + i].key == after[head + j].key) {
                keptBefore[i++] = true;
                keptAfter[j++] = true;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (!keptBefore[i]) damage.push_back(before[head + i].bounds);
    for (size_t j = 0; j < m; ++j)
        if (!keptAfter[j]) damage.push_back(after[head + j].bounds);
    return mergeDamage(std::move(damage), maxRects);
}

}  // namespace engine
