// Cloud shell of the planet, drawn over the surface in the transparent queue. Its light and limb tint change
// slowly over a sector, so they are looked up at the vertices (per pixel they were most of the clouds' cost).

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec2 a_UV2;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_WorldToObject;
uniform mat4 u_MatrixVP;

uniform sampler2D _LightingLut;
uniform sampler2D _RimLut;
uniform vec4 _Light1Position;
uniform vec4 _Light1Color;
uniform vec4 _Light2Position;
uniform vec4 _Light2Color;

uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection;
uniform vec4 u_LightColor;

out vec3 v_WorldPosition;
out vec3 v_Tint;
out vec2 v_UV;
out vec2 v_UV2;

vec3 Ramp(vec3 n, vec3 towardsLight, vec3 lightColor) {
    float ndl = dot(n, normalize(towardsLight));
    return textureLod(_LightingLut, vec2(0.5, clamp(0.5 + 0.5 * ndl, 0.0, 1.0)), 0.0).rgb * lightColor;
}

void main() {
    vec4 world = u_ObjectToWorld * vec4(a_Position, 1.0);
    v_WorldPosition = world.xyz;
    vec3 n = normalize((vec4(a_Normal, 0.0) * u_WorldToObject).xyz);
    vec3 v = normalize(u_CameraPosition - world.xyz);

    vec3 light = vec3(0.0);
#if defined(LIGHT_1) || defined(LIGHT_2)
    light += Ramp(n, _Light1Position.xyz - world.xyz, _Light1Color.rgb);
#endif
#if defined(LIGHT_2)
    light += Ramp(n, _Light2Position.xyz - world.xyz, _Light2Color.rgb);
#endif
#if !defined(LIGHT_1) && !defined(LIGHT_2)
    light = Ramp(n, u_LightDirection, u_LightColor.rgb);
#endif
    v_Tint = light * textureLod(_RimLut, vec2(0.5, clamp(dot(n, v), 0.0, 1.0)), 0.0).rgb;
    v_UV = a_UV;
    v_UV2 = a_UV2;
    gl_Position = u_MatrixVP * world;
}
