// Unlit vertex colour: lines and other flat overlays in the scene.

layout(location = 0) in vec3 a_Position;
layout(location = 5) in vec4 a_Color;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;

out vec4 v_Color;

void main() {
    v_Color = a_Color;
    gl_Position = u_MatrixVP * (u_ObjectToWorld * vec4(a_Position, 1.0));
}
