#pragma once

#include "platform/render/shader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Vertex attribute slots every shader of the project declares with layout(location = n).
namespace VertexSlot {
inline constexpr unsigned Position = 0;
inline constexpr unsigned Normal = 1;
inline constexpr unsigned UV = 2;
inline constexpr unsigned UV2 = 3;
inline constexpr unsigned Tangent = 4;
inline constexpr unsigned Color = 5;
}  // namespace VertexSlot

// Uniforms the renderer sets itself on every draw; any other uniform is a material property.
enum class BuiltinUniform : uint8_t {
    ObjectToWorld,   // u_ObjectToWorld
    WorldToObject,   // u_WorldToObject
    MatrixVP,        // u_MatrixVP: projection × world-to-camera
    CameraPosition,  // u_CameraPosition, world space
    LightDirection,  // u_LightDirection: world direction towards the main light
    LightColor,      // u_LightColor: colour × intensity of the main light, black without one
    Time,            // u_Time: engine seconds
    Count
};

enum class BlendMode : uint8_t { Off, Alpha, Additive };
enum class CullMode : uint8_t { Back, Front, Off };

// Fixed-function state a shader asks for with "#pragma blend alpha|additive|off", "#pragma cull
// back|front|off", "#pragma zwrite on|off" and "#pragma stencil once"; unset values follow the render queue
// (opaque below 2500: no blending, depth writes; transparent: alpha blending, no depth writes).
struct RenderState {
    BlendMode Blend = BlendMode::Off;
    CullMode Cull = CullMode::Back;
    bool DepthWrite = true;
    // Each pixel takes at most one fragment of this shader's draws per camera: where separately drawn
    // meshes of one blended shell meet and their rasterised edges overlap, a pixel is not blended twice.
    bool StencilOnce = false;
    bool BlendSet = false;
    bool DepthWriteSet = false;
};

// One linked variant of a shader: the GL program, its uniform table and its render state.
class GlProgram {
public:
    struct MaterialUniform {
        PropertyId Id;
        int Location;
        unsigned Type;    // GL type enum
        int TextureUnit;  // samplers only, else -1
    };

    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();

    // Compiles and links; on failure returns false with the driver's log in `error`.
    bool Build(std::string_view vertexSource, std::string_view fragmentSource, std::string& error);

    unsigned Id() const { return program; }
    int Builtin(BuiltinUniform which) const { return builtins[static_cast<size_t>(which)]; }
    const std::vector<MaterialUniform>& MaterialUniforms() const { return uniforms; }
    RenderState State;

private:
    unsigned program = 0;
    int builtins[static_cast<size_t>(BuiltinUniform::Count)] = {-1, -1, -1, -1, -1, -1, -1};
    std::vector<MaterialUniform> uniforms;
};

}  // namespace platform
