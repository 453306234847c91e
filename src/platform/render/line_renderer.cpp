/*
 * Stores the points and look of a polyline and counts changes to them in one version. Setters
 * compare before they write, mostly through Assign, so a reader that remembers the version can
 * tell whether anything differs. No geometry is built here.
 */
#include "platform/render/line_renderer.h"

#include "platform/render/material.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {

// Writes the field only if the value differs and returns whether it did, which ties a setter's
// version step to a real change. The comparison is exact, so even a tiny float difference counts.
template <typename T>
bool Assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

// Two points exist from the start, so indices 0 and 1 can be set without SetPositionCount.
LineRenderer::LineRenderer() {
    positions.resize(2, glm::vec3(0.0f));
}

void LineRenderer::SetEnabled(bool newEnabled) {
    if (Assign(enabled, newEnabled)) {
        ++version;
    }
}

void LineRenderer::SetPositionCount(int count) {
    // A negative count acts as 0. Growing from 2 to 4 keeps points 0 and 1; shrinking drops points
    // from the end.
    const auto n = static_cast<size_t>(std::max(count, 0));
    if (n != positions.size()) {
        positions.resize(n, glm::vec3(0.0f));
        ++version;
    }
}

glm::vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) {
        throw std::out_of_range("index");
    }
    return positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, const glm::vec3& position) {
    if (index < 0 || index >= PositionCount()) {
        throw std::out_of_range("index");
    }
    if (Assign(positions[static_cast<size_t>(index)], position)) {
        ++version;
    }
}

void LineRenderer::SetPositions(std::span<const glm::vec3> newPositions) {
    // The sizes must be compared first: std::equal walks the length of the new points and would
    // read past a shorter stored list.
    if (newPositions.size() == positions.size() &&
        std::equal(newPositions.begin(), newPositions.end(), positions.begin())) {
        return;
    }
    positions.assign(newPositions.begin(), newPositions.end());
    ++version;
}

void LineRenderer::SetUseWorldSpace(bool world) {
    if (Assign(useWorldSpace, world)) {
        ++version;
    }
}

void LineRenderer::SetStartColor(const Color& color) {
    if (Assign(startColor, color)) {
        ++version;
    }
}

void LineRenderer::SetEndColor(const Color& color) {
    if (Assign(endColor, color)) {
        ++version;
    }
}

void LineRenderer::SetStartWidth(float width) {
    if (Assign(startWidth, width)) {
        ++version;
    }
}

void LineRenderer::SetEndWidth(float width) {
    if (Assign(endWidth, width)) {
        ++version;
    }
}

void LineRenderer::SetMaxScreenWidth(float pixels) {
    if (Assign(maxScreenWidth, pixels)) {
        ++version;
    }
}

void LineRenderer::SetSharedMaterial(std::shared_ptr<Material> newMaterial) {
    // Pointers are compared, so editing the values inside the same material does not move this
    // version.
    if (newMaterial != material) {
        material = std::move(newMaterial);
        ++version;
    }
}

void LineRenderer::SetShadowCasting(ShadowCasting mode) {
    if (Assign(shadowCasting, mode)) {
        ++version;
    }
}

void LineRenderer::SetReceiveShadows(bool receive) {
    if (Assign(receiveShadows, receive)) {
        ++version;
    }
}

}  // namespace platform
