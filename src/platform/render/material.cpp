#include "platform/render/material.h"

#include "platform/render/texture2d.h"

#include <algorithm>

namespace platform {

namespace {

template <typename Entry>
Entry* FindEntry(std::vector<Entry>& table, PropertyId id) {
    for (auto& e : table) {
        if (e.Id == id) {
            return &e;
        }
    }
    return nullptr;
}

template <typename Entry>
const Entry* FindEntry(const std::vector<Entry>& table, PropertyId id) {
    for (const auto& e : table) {
        if (e.Id == id) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

Material::Material(Shader* shader) : shader_(shader) {}

Material::Material(const Material& other)
    : RenderResource(other),
      Name(other.Name),
      shader_(other.shader_),
      floats_(other.floats_),
      vectors_(other.vectors_),
      matrices_(other.matrices_),
      textures_(other.textures_),
      keywords_(other.keywords_),
      renderQueue_(other.renderQueue_) {}

Material::~Material() = default;

void Material::SetShader(Shader* shader) {
    if (shader != shader_) {
        shader_ = shader;
        Changed();
    }
}

bool Material::HasOwnValue(PropertyId id) const {
    return FindEntry(floats_, id) || FindEntry(vectors_, id) || FindEntry(matrices_, id) ||
           FindEntry(textures_, id);
}

bool Material::HasProperty(PropertyId id) const {
    if (shader_ != nullptr && shader_->PropertiesKnown()) {
        return shader_->HasProperty(id);
    }
    return HasOwnValue(id);
}

void Material::SetFloat(PropertyId id, float value) {
    if (auto* e = FindEntry(floats_, id)) {
        if (e->Value == value) {
            return;
        }
        e->Value = value;
    } else {
        floats_.push_back({id, value});
    }
    Changed();
}

float Material::GetFloat(PropertyId id) const {
    const auto* e = FindEntry(floats_, id);
    return e ? e->Value : 0.0f;
}

void Material::SetVector(PropertyId id, const glm::vec4& value) {
    if (auto* e = FindEntry(vectors_, id)) {
        if (e->Value == value) {
            return;
        }
        e->Value = value;
    } else {
        vectors_.push_back({id, value});
    }
    Changed();
}

glm::vec4 Material::GetVector(PropertyId id) const {
    const auto* e = FindEntry(vectors_, id);
    return e ? e->Value : glm::vec4(0.0f);
}

void Material::SetMatrix(PropertyId id, const glm::mat4& value) {
    if (auto* e = FindEntry(matrices_, id)) {
        if (e->Value == value) {
            return;
        }
        e->Value = value;
    } else {
        matrices_.push_back({id, value});
    }
    Changed();
}

glm::mat4 Material::GetMatrix(PropertyId id) const {
    const auto* e = FindEntry(matrices_, id);
    return e ? e->Value : glm::mat4(1.0f);
}

void Material::SetTexture(PropertyId id, std::shared_ptr<Texture2D> texture) {
    if (auto* e = FindEntry(textures_, id)) {
        if (e->Value == texture) {
            return;
        }
        e->Value = std::move(texture);
    } else {
        textures_.push_back({id, std::move(texture)});
    }
    Changed();
}

const std::shared_ptr<Texture2D>& Material::GetTexture(PropertyId id) const {
    static const std::shared_ptr<Texture2D> none;
    const auto* e = FindEntry(textures_, id);
    return e ? e->Value : none;
}

void Material::EnableKeyword(std::string_view keyword) {
    if (!IsKeywordEnabled(keyword)) {
        keywords_.emplace_back(keyword);
        Changed();
    }
}

void Material::DisableKeyword(std::string_view keyword) {
    const auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
    if (it != keywords_.end()) {
        keywords_.erase(it);
        Changed();
    }
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

int Material::GetRenderQueue() const {
    if (renderQueue_ >= 0) {
        return renderQueue_;
    }
    return shader_ ? shader_->RenderQueue() : RenderQueue::Geometry;
}

void Material::SetRenderQueue(int queue) {
    const int stored = queue < 0 ? -1 : queue;
    if (stored != renderQueue_) {
        renderQueue_ = stored;
        Changed();
    }
}

}  // namespace platform
