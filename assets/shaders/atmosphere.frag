// The glow grows with the length of the view ray inside the shell, greatest where the ray grazes the planet,
// and is lit where that grazing point faces the light. Works in the planet's own space (radius 1).
#pragma blend additive
#pragma zwrite off
#pragma cull front

uniform vec4 _GlowColor;
uniform float _PlanetRadius;
uniform float _AtmosphereRadius;
uniform float _Brightness;

uniform mat4 u_WorldToObject;
uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection;
uniform vec4 u_LightColor;

in vec3 v_ObjectPosition;

out vec4 o_Color;

void main() {
    vec3 eye = (u_WorldToObject * vec4(u_CameraPosition, 1.0)).xyz;
    vec3 ray = normalize(v_ObjectPosition - eye);
    vec3 closest = eye - ray * dot(eye, ray);
    float b = length(closest);
    float outer = _AtmosphereRadius * _AtmosphereRadius;
    float chord = sqrt(max(outer - b * b, 0.0));
    float longest = sqrt(max(outer - _PlanetRadius * _PlanetRadius, 1e-6));
    float glow = clamp(chord / longest, 0.0, 1.0);
    glow *= glow;

    vec3 l = normalize((u_WorldToObject * vec4(u_LightDirection, 0.0)).xyz);
    float lit = smoothstep(-0.25, 0.35, dot(closest / max(b, 1e-6), l));
    o_Color = vec4(_GlowColor.rgb * u_LightColor.rgb, clamp(glow * lit * _Brightness, 0.0, 1.0));
}
