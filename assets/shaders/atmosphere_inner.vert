// Atmosphere haze over the planet's own surface renderers, worked out at the vertices as the surface shaders
// that fold it in do.

#include "atmosphere_haze.glsl"

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_WorldToObject;
uniform mat4 u_MatrixVP;
uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection;
uniform vec4 u_LightColor;

out vec4 v_Haze;

void main() {
    vec4 world = u_ObjectToWorld * vec4(a_Position, 1.0);
    vec3 n = normalize((vec4(a_Normal, 0.0) * u_WorldToObject).xyz);
    v_Haze = AtmosphereHaze(n, normalize(u_CameraPosition - world.xyz), normalize(u_LightDirection),
                            u_LightColor.rgb);
    gl_Position = u_MatrixVP * world;
}
