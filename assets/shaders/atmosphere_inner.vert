// Atmosphere haze over the planet's own surface renderers.

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_WorldToObject;
uniform mat4 u_MatrixVP;

out vec3 v_WorldPosition;
out vec3 v_Normal;

void main() {
    vec4 world = u_ObjectToWorld * vec4(a_Position, 1.0);
    v_WorldPosition = world.xyz;
    v_Normal = (vec4(a_Normal, 0.0) * u_WorldToObject).xyz;
    gl_Position = u_MatrixVP * world;
}
