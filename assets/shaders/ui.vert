// UI quads: positions in screen pixels (screen overlay) or canvas units in the canvas plane (world space).

layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_UV;
layout(location = 5) in vec4 a_Color;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;

out vec2 v_UV;
out vec4 v_Color;

void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = u_MatrixVP * (u_ObjectToWorld * vec4(a_Position, 1.0));
}
