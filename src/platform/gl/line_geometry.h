#pragma once

#include "platform/render/color.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The vertex of lines and text: world position, texture coordinate, colour.
struct ColorVertex {
    glm::vec3 Position;
    glm::vec2 UV;
    glm::vec4 Color;
};

struct LineStyle {
    Color StartColor = Color::White();
    Color EndColor = Color::White();
    float StartWidth = 1.0f;
    float EndWidth = 1.0f;
};

// Appends the strip of a polyline (world points) that faces the eye: two vertices per point, set apart by
// the width across the line and the view direction, and two triangles per segment. Colour and width run
// linearly with the distance along the line (by point index when the line has no length). UV is (fraction
// along, 0 or 1 across). Fewer than two points append nothing.
void BuildLineStrip(std::span<const glm::vec3> points, const LineStyle& style, const glm::vec3& eye,
                    std::vector<ColorVertex>& vertices, std::vector<uint32_t>& indices);

}  // namespace platform
