#pragma once

#include <glm/vec2.hpp>

namespace platform {

// An axis-aligned rectangle: x, y is the lower-left corner, w and h the size (y up).
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    constexpr float XMax() const { return x + w; }
    constexpr float YMax() const { return y + h; }
    constexpr glm::vec2 Min() const { return {x, y}; }
    constexpr glm::vec2 Max() const { return {x + w, y + h}; }
    constexpr glm::vec2 Size() const { return {w, h}; }
    constexpr glm::vec2 Center() const { return {x + 0.5f * w, y + 0.5f * h}; }
    // Lower and left edges inside, upper and right edges outside, so abutting rects never share a point.
    constexpr bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    constexpr bool Overlaps(const Rect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
