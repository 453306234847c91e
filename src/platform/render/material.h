#pragma once

#include "platform/render/color.h"
#include "platform/render/render_resource.h"
#include "platform/render/shader.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Texture2D;

// Render queue bases; lower queues draw first.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

// A shader with its property values and keywords. Properties are looked up by interned id in small flat
// tables: setting a value that is already there neither allocates nor moves the version.
class Material : public RenderResource {
public:
    struct FloatValue {
        PropertyId Id;
        float Value;
    };
    // Colours and vectors share one table, as they are the same kind of value to a shader.
    struct VectorValue {
        PropertyId Id;
        glm::vec4 Value;
    };
    struct MatrixValue {
        PropertyId Id;
        glm::mat4 Value;
    };
    struct TextureValue {
        PropertyId Id;
        std::shared_ptr<Texture2D> Value;  // null: explicitly none
    };

    explicit Material(Shader* shader);
    // A new material with the other's shader, values, keywords and queue.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    ~Material();

    std::string Name;

    Shader* GetShader() const { return shader; }
    void SetShader(Shader* shader);

    // True when the shader declares the property; for a missing shader or one whose declarations are
    // unknown, when a value of that name was set on this material.
    bool HasProperty(PropertyId id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

    void SetFloat(PropertyId id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    // 0 when not set.
    float GetFloat(PropertyId id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }

    void SetColor(PropertyId id, const Color& value) { SetVector(id, value.ToVec4()); }
    void SetColor(std::string_view name, const Color& value) { SetColor(Shader::PropertyToID(name), value); }
    // Transparent black when not set.
    Color GetColor(PropertyId id) const { return Color(GetVector(id)); }
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }

    void SetVector(PropertyId id, const glm::vec4& value);
    void SetVector(std::string_view name, const glm::vec4& value) {
        SetVector(Shader::PropertyToID(name), value);
    }
    // Zero when not set.
    glm::vec4 GetVector(PropertyId id) const;
    glm::vec4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }

    void SetMatrix(PropertyId id, const glm::mat4& value);
    void SetMatrix(std::string_view name, const glm::mat4& value) {
        SetMatrix(Shader::PropertyToID(name), value);
    }
    // Identity when not set.
    glm::mat4 GetMatrix(PropertyId id) const;
    glm::mat4 GetMatrix(std::string_view name) const { return GetMatrix(Shader::PropertyToID(name)); }

    // The material shares ownership, so a texture replaced elsewhere stays alive while it is assigned here.
    void SetTexture(PropertyId id, std::shared_ptr<Texture2D> texture);
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
        SetTexture(Shader::PropertyToID(name), std::move(texture));
    }
    // Null when not set or set to none.
    const std::shared_ptr<Texture2D>& GetTexture(PropertyId id) const;
    const std::shared_ptr<Texture2D>& GetTexture(std::string_view name) const {
        return GetTexture(Shader::PropertyToID(name));
    }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // Enabled keywords, in the order they were enabled.
    const std::vector<std::string>& ShaderKeywords() const { return keywords; }

    // The material's own queue, or the shader's (geometry without a shader) while it has none.
    int GetRenderQueue() const;
    // A negative queue returns to the shader's.
    void SetRenderQueue(int queue);

    // Everything that was set, for the GPU backend.
    const std::vector<FloatValue>& Floats() const { return floats; }
    const std::vector<VectorValue>& Vectors() const { return vectors; }
    const std::vector<MatrixValue>& Matrices() const { return matrices; }
    const std::vector<TextureValue>& Textures() const { return textures; }

    // True when a value of that property was set on this material.
    bool HasOwnValue(PropertyId id) const;

private:
    Shader* shader;
    std::vector<FloatValue> floats;
    std::vector<VectorValue> vectors;
    std::vector<MatrixValue> matrices;
    std::vector<TextureValue> textures;
    std::vector<std::string> keywords;
    int renderQueue = -1;
};

}  // namespace platform
