// An atmosphere's haze over its planet's surface: thicker towards the limb (grazing view), following the
// light. Colour and opacity as an additive pass blends them; the surface shader can fold it in instead.
uniform vec4 _GlowColor;
uniform float _PlanetRadius;
uniform float _AtmosphereRadius;
uniform float _Brightness;

vec4 AtmosphereHaze(vec3 n, vec3 v, vec3 towardsLight, vec3 lightColor) {
    float grazing = 1.0 - clamp(dot(n, v), 0.0, 1.0);
    // A thicker shell reaches further in from the limb.
    float reach = clamp((_AtmosphereRadius - _PlanetRadius) * 40.0, 0.2, 1.0);
    float haze = pow(grazing, 3.0 / reach);
    float lit = smoothstep(-0.2, 0.4, dot(n, towardsLight));
    return vec4(_GlowColor.rgb * lightColor, clamp(haze * lit * _Brightness, 0.0, 1.0));
}
