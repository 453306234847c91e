// Clouds: coverage from _MainTex, lit by up to two lights through the lighting ramp, tinted towards the limb.
//   _MainTex                 coverage: alpha times grey (JPEG layers have no alpha, so grey alone counts)
//   _Color                   colour and opacity
//   _NoiseMap, _NoisePower   grain on the coverage of magnified ancestor textures (with DETAIL_GRAIN)
//   _LightN*, LIGHT_n        the lights the cloud layer writes; position (w = 1) gives the direction from
//                            each vertex; without LIGHT_1 or LIGHT_2 the scene's main light is used
//   _LightingLut             colour by n·l, read at 0.5 + 0.5·n·l (night, sunset tint, day)
//   _RimLut                  colour by n·v, read at n·v (limb at 0)
//                            (the lights and both tables are read at the vertices: clouds.vert)
//   TRELM_A                  fade out near the camera: opacity rises from _FadeRadius over 1/_FadeScale
#pragma blend alpha
#pragma zwrite off
// Sectors of different levels meet at T-junctions, where the rasterised edges of the two meshes overlap by
// single pixels: blended twice, they would shine along the border.
#pragma stencil once

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform sampler2D _NoiseMap;
uniform float _NoisePower;
uniform float _FadeRadius;
uniform float _FadeScale;

uniform vec3 u_CameraPosition;

in vec3 v_WorldPosition;
in vec3 v_Tint;
in vec2 v_UV;
in vec2 v_UV2;

out vec4 o_Color;

// One tile of grain per sector: its features are then several pixels wide on screen (a sector is drawn at up
// to about 340 pixels); four tiles put them at single pixels, which read as static.
const float NOISE_TILING = 1.0;
const float NOISE_CONTRAST = 0.6;

void main() {
    vec4 c = texture(_MainTex, v_UV);
    float coverage = c.a * max(c.r, max(c.g, c.b));
#ifdef DETAIL_GRAIN
    float grain = texture(_NoiseMap, v_UV2 * NOISE_TILING).g - 0.5;
    coverage = clamp(coverage * (1.0 + grain * 2.0 * NOISE_CONTRAST * clamp(_NoisePower, 0.0, 1.0)), 0.0, 1.0);
#endif
    float alpha = coverage * _Color.a;
#ifdef TRELM_A
    float d = distance(u_CameraPosition, v_WorldPosition);
    // A zero scale (inner and outer radius equal) is a hard edge.
    alpha *= _FadeScale > 0.0 ? clamp((d - _FadeRadius) * _FadeScale, 0.0, 1.0) : step(_FadeRadius, d);
#endif
    o_Color = vec4(_Color.rgb * v_Tint, alpha);
}
