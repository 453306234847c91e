// Haze thickens towards the limb (grazing view) and follows the light, added over the lit surface.
#pragma blend additive
#pragma zwrite off

uniform vec4 _GlowColor;
uniform float _PlanetRadius;
uniform float _AtmosphereRadius;
uniform float _Brightness;

uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection;
uniform vec4 u_LightColor;

in vec3 v_WorldPosition;
in vec3 v_Normal;

out vec4 o_Color;

void main() {
    vec3 n = normalize(v_Normal);
    vec3 v = normalize(u_CameraPosition - v_WorldPosition);
    float grazing = 1.0 - clamp(dot(n, v), 0.0, 1.0);
    // A thicker shell reaches further in from the limb.
    float reach = clamp((_AtmosphereRadius - _PlanetRadius) * 40.0, 0.2, 1.0);
    float haze = pow(grazing, 3.0 / reach);
    float lit = smoothstep(-0.2, 0.4, dot(n, normalize(u_LightDirection)));
    o_Color = vec4(_GlowColor.rgb * u_LightColor.rgb, clamp(haze * lit * _Brightness, 0.0, 1.0));
}
