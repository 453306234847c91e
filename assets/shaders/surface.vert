// Planet surface: per-sector colour, tangent-space relief, detail grain, specular water and night lights.
// The renderer prepends the version line and the enabled keywords.

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec2 a_UV2;
layout(location = 4) in vec4 a_Tangent;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_WorldToObject;
uniform mat4 u_MatrixVP;

#ifdef ATMOSPHERE_HAZE
// The haze changes slowly over a sector, so it is worked out at the vertices: per pixel it was a third of
// the surface's cost.
#include "atmosphere_haze.glsl"
uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection;
uniform vec4 u_LightColor;
out vec4 v_Haze;
#endif

out vec3 v_WorldPosition;
out vec3 v_Normal;
out vec4 v_Tangent;
out vec2 v_UV;
out vec2 v_UV2;

void main() {
    vec4 world = u_ObjectToWorld * vec4(a_Position, 1.0);
    v_WorldPosition = world.xyz;
    // The inverse transpose, written as a row-vector product.
    v_Normal = (vec4(a_Normal, 0.0) * u_WorldToObject).xyz;
    v_Tangent = vec4((u_ObjectToWorld * vec4(a_Tangent.xyz, 0.0)).xyz, a_Tangent.w);
    v_UV = a_UV;
    v_UV2 = a_UV2;
#ifdef ATMOSPHERE_HAZE
    v_Haze = AtmosphereHaze(normalize(v_Normal), normalize(u_CameraPosition - world.xyz),
                            normalize(u_LightDirection), u_LightColor.rgb);
#endif
    gl_Position = u_MatrixVP * world;
}
