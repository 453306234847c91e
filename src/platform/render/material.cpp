/*
 * Keeps a shader pointer together with property values, keywords and a render queue. Each kind of
 * value has its own table: a setter updates the entry with that id or appends one, and a getter
 * falls back to a fixed default. Setters call Changed() only when something differs. The shader is
 * a plain pointer that is not deleted here, so it has to stay alive while the material uses it.
 */
#include "platform/render/material.h"

#include "platform/render/texture2d.h"

#include <algorithm>

namespace platform {

namespace {

// The result points into the table, so use it before the next push_back, which may move the
// entries.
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

Material::Material(Shader* newShader) : shader(newShader) {}

// The members are listed by hand, so a new field must be added here or copies will lack it. Shader
// and texture pointers are copied, not the objects behind them; later changes to one material's
// values do not reach the other.
Material::Material(const Material& other)
    : RenderResource(other),
      Name(other.Name),
      shader(other.shader),
      floats(other.floats),
      vectors(other.vectors),
      matrices(other.matrices),
      textures(other.textures),
      keywords(other.keywords),
      renderQueue(other.renderQueue) {}

Material::~Material() = default;

void Material::SetShader(Shader* newShader) {
    if (newShader != shader) {
        shader = newShader;
        Changed();
    }
}

bool Material::HasOwnValue(PropertyId id) const {
    // The same id can sit in several tables, as each setter touches only the table of its own
    // kind.
    return FindEntry(floats, id) || FindEntry(vectors, id) || FindEntry(matrices, id) ||
           FindEntry(textures, id);
}

bool Material::HasProperty(PropertyId id) const {
    // Known declarations win over stored values: a declared property is reported before it is set,
    // and an undeclared one is not, even if a value was set here.
    if (shader != nullptr && shader->PropertiesKnown()) {
        return shader->HasProperty(id);
    }
    return HasOwnValue(id);
}

void Material::SetFloat(PropertyId id, float value) {
    if (auto* e = FindEntry(floats, id)) {
        if (e->Value == value) {
            return;
        }
        e->Value = value;
    } else {
        // The first set counts as a change even if the value equals the getter's default:
        // SetFloat(id, 0) adds an entry, and HasOwnValue(id) turns true.
        floats.push_back({id, value});
    }
    Changed();
}

float Material::GetFloat(PropertyId id) const {
    const auto* e = FindEntry(floats, id);
    return e ? e->Value : 0.0f;
}

void Material::SetVector(PropertyId id, const glm::vec4& value) {
    if (auto* e = FindEntry(vectors, id)) {
        if (e->Value == value) {
            return;
        }
        e->Value = value;
    } else {
        vectors.push_back({id, value});
    }
    Changed();
}

glm::vec4 Material::GetVector(PropertyId id) const {
    const auto* e = FindEntry(vectors, id);
    return e ? e->Value : glm::vec4(0.0f);
}

void Material::SetMatrix(PropertyId id, const glm::mat4& value) {
    if (auto* e = FindEntry(matrices, id)) {
        if (e->Value == value) {
            return;
        }
        e->Value = value;
    } else {
        matrices.push_back({id, value});
    }
    Changed();
}

glm::mat4 Material::GetMatrix(PropertyId id) const {
    const auto* e = FindEntry(matrices, id);
    return e ? e->Value : glm::mat4(1.0f);
}

void Material::SetTexture(PropertyId id, std::shared_ptr<Texture2D> texture) {
    if (auto* e = FindEntry(textures, id)) {
        if (e->Value == texture) {
            return;
        }
        e->Value = std::move(texture);
    } else {
        // A null texture gets an entry too, so HasOwnValue tells "set to none" from "not set".
        textures.push_back({id, std::move(texture)});
    }
    Changed();
}

const std::shared_ptr<Texture2D>& Material::GetTexture(PropertyId id) const {
    // The method returns a reference, so the missing case needs an object that outlives the call.
    static const std::shared_ptr<Texture2D> none;
    const auto* e = FindEntry(textures, id);
    return e ? e->Value : none;
}

void Material::EnableKeyword(std::string_view keyword) {
    // This test keeps the list free of duplicates, so DisableKeyword needs to erase only one
    // entry.
    if (!IsKeywordEnabled(keyword)) {
        keywords.emplace_back(keyword);
        Changed();
    }
}

void Material::DisableKeyword(std::string_view keyword) {
    const auto it = std::find(keywords.begin(), keywords.end(), keyword);
    if (it != keywords.end()) {
        keywords.erase(it);
        Changed();
    }
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

int Material::GetRenderQueue() const {
    if (renderQueue >= 0) {
        return renderQueue;
    }
    return shader ? shader->RenderQueue() : RenderQueue::Geometry;
}

void Material::SetRenderQueue(int queue) {
    // Negatives are all stored as -1, so going from -1 to -5 is no change. Queue 0 is a value of
    // its own.
    const int stored = queue < 0 ? -1 : queue;
    if (stored != renderQueue) {
        renderQueue = stored;
        Changed();
    }
}

}  // namespace platform
