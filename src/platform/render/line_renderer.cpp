#include "platform/render/line_renderer.h"

#include "platform/render/material.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {

template <typename T>
bool Assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

LineRenderer::LineRenderer() {
    positions_.resize(2, glm::vec3(0.0f));
}

void LineRenderer::SetEnabled(bool enabled) {
    if (Assign(enabled_, enabled)) {
        ++version_;
    }
}

void LineRenderer::SetPositionCount(int count) {
    const auto n = static_cast<size_t>(std::max(count, 0));
    if (n != positions_.size()) {
        positions_.resize(n, glm::vec3(0.0f));
        ++version_;
    }
}

glm::vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) {
        throw std::out_of_range("index");
    }
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, const glm::vec3& position) {
    if (index < 0 || index >= PositionCount()) {
        throw std::out_of_range("index");
    }
    if (Assign(positions_[static_cast<size_t>(index)], position)) {
        ++version_;
    }
}

void LineRenderer::SetPositions(std::span<const glm::vec3> positions) {
    if (positions.size() == positions_.size() &&
        std::equal(positions.begin(), positions.end(), positions_.begin())) {
        return;
    }
    positions_.assign(positions.begin(), positions.end());
    ++version_;
}

void LineRenderer::SetUseWorldSpace(bool world) {
    if (Assign(useWorldSpace_, world)) {
        ++version_;
    }
}

void LineRenderer::SetStartColor(const Color& color) {
    if (Assign(startColor_, color)) {
        ++version_;
    }
}

void LineRenderer::SetEndColor(const Color& color) {
    if (Assign(endColor_, color)) {
        ++version_;
    }
}

void LineRenderer::SetStartWidth(float width) {
    if (Assign(startWidth_, width)) {
        ++version_;
    }
}

void LineRenderer::SetEndWidth(float width) {
    if (Assign(endWidth_, width)) {
        ++version_;
    }
}

void LineRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (material != material_) {
        material_ = std::move(material);
        ++version_;
    }
}

void LineRenderer::SetShadowCasting(ShadowCasting mode) {
    if (Assign(shadowCasting_, mode)) {
        ++version_;
    }
}

void LineRenderer::SetReceiveShadows(bool receive) {
    if (Assign(receiveShadows_, receive)) {
        ++version_;
    }
}

}  // namespace platform
