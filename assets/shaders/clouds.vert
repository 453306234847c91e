// Cloud shell of the planet, drawn over the surface in the transparent queue.

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec2 a_UV2;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_WorldToObject;
uniform mat4 u_MatrixVP;

out vec3 v_WorldPosition;
out vec3 v_Normal;
out vec2 v_UV;
out vec2 v_UV2;

void main() {
    vec4 world = u_ObjectToWorld * vec4(a_Position, 1.0);
    v_WorldPosition = world.xyz;
    v_Normal = (vec4(a_Normal, 0.0) * u_WorldToObject).xyz;
    v_UV = a_UV;
    v_UV2 = a_UV2;
    gl_Position = u_MatrixVP * world;
}
