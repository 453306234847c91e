// Haze added over the lit surface, for surface shaders that do not fold it in themselves.
#pragma blend additive
#pragma zwrite off

in vec4 v_Haze;

out vec4 o_Color;

void main() {
    o_Color = v_Haze;
}
