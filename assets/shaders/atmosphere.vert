// Atmosphere shell: the far inside of a sphere slightly larger than the planet, glowing at the limb.

layout(location = 0) in vec3 a_Position;

uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;

out vec3 v_ObjectPosition;

void main() {
    v_ObjectPosition = a_Position;
    gl_Position = u_MatrixVP * (u_ObjectToWorld * vec4(a_Position, 1.0));
}
