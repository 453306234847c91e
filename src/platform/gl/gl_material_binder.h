#pragma once

#include "platform/gl/gl_program.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class GlShaderCache;
class GlTextureCache;
class Material;
class Shader;

// The values of the built-in uniforms that are the same for every draw of one camera.
struct GlViewUniforms {
    glm::mat4 ViewProjection{1.0f};
    glm::vec3 CameraPosition{0.0f};
    // World direction towards the main light, and its colour × intensity (black without one).
    glm::vec3 LightDirection{0.0f, 0.0f, -1.0f};
    glm::vec4 LightColor{0.0f};
    float Time = 0.0f;
};

// Makes a material ready to draw with: picks its shader variant (remembered per material until the material,
// its shader or the shader cache moves on), sets the blend, depth-write, cull and winding state its shader
// and queue ask for, and writes the built-in and material uniforms. Skips re-binding the program already in
// use.
class GlMaterialBinder {
public:
    GlMaterialBinder(GlShaderCache& shaderCache, GlTextureCache& textureCache);

    GlProgram& ProgramFor(Material& material);
    // The variant of the material's shader with an atmosphere's haze folded in (the HAZE_KEYWORD it tests),
    // or null when its shader has none.
    GlProgram* HazeProgramFor(Material& material);
    // Uses `program` for the draws that follow; `mirrored` is a transform that turns triangles inside out.
    // The values `haze` (an atmosphere's inner material) holds are taken from it instead of `material`.
    void Bind(const GlProgram& program, const Material& material, int queue, bool mirrored,
              const glm::mat4& objectToWorld, const GlViewUniforms& view, const Material* haze = nullptr);

    static constexpr const char* HAZE_KEYWORD = "ATMOSPHERE_HAZE";
    // Forgets the program in use: call when other code may have changed it.
    void Reset() { boundProgram = nullptr; }
    // Forgets what it knows of a destroyed material.
    void Release(uint64_t materialId) { bindings.erase(materialId); }

private:
    struct Binding {
        uint64_t Version = 0;
        uint64_t Generation = 0;
        const Shader* ShaderRef = nullptr;
        GlProgram* Program = nullptr;
        GlProgram* HazeProgram = nullptr;
    };

    Binding& Refreshed(Material& material);

    void ApplyState(const GlProgram& program, int queue, bool mirrored);
    void SetUniforms(const GlProgram& program, const Material& material, const glm::mat4& objectToWorld,
                     const GlViewUniforms& view, const Material* haze);

    GlShaderCache& shaders;
    GlTextureCache& textures;
    std::unordered_map<uint64_t, Binding> bindings;
    const GlProgram* boundProgram = nullptr;
    // Keywords of a haze variant, reused.
    std::vector<std::string> hazeKeywords;
};

}  // namespace platform
