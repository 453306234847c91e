// Haze added over the lit surface, for surface shaders that do not fold it in themselves.
#pragma blend additive
#pragma zwrite off

#include "atmosphere_haze.glsl"

uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection;
uniform vec4 u_LightColor;

in vec3 v_WorldPosition;
in vec3 v_Normal;

out vec4 o_Color;

void main() {
    vec3 n = normalize(v_Normal);
    vec3 v = normalize(u_CameraPosition - v_WorldPosition);
    o_Color = AtmosphereHaze(n, v, normalize(u_LightDirection), u_LightColor.rgb);
}
